/*
 * Keeps the single set of options in memory and copies it to and from the settings.
 * GameReadOptions has to run before GameWriteOptions: otherwise the defaults and two empty lists,
 * with a Count of 0, would replace what the player had stored. Section names, keys and defaults
 * must agree between the two functions and the struct.
 */
#include "game/GameOptions.h"

#include "framework/rynIni.h"

namespace {

gameOptions g;

// Reads "<prefix><n>" for n from Count down to 1, keeping non-empty values.
utilArrayString ReadNumberedList(const std::string& section, const std::string& prefix) {
  utilArrayString list;
  int32_t count = IniReadInteger(section, "Count", 0);
  // With Count 3 and values "A", "" and "C", the list becomes "C", "A". A Count of 0 or less gives
  // an empty list.
  for (int32_t n = count; n >= 1; --n) {
    std::string value = IniReadString(section, prefix + std::to_string(n), "");
    if (!value.empty()) list.push_back(value);
  }
  return list;
}

// Writing "C", "A" stores Count 2 with "C" as number 1, so the next read returns "A", "C": the
// order turns round with each read and write.
void WriteNumberedList(const std::string& section, const std::string& prefix, const utilArrayString& list) {
  IniWriteInteger(section, "Count", int32_t(list.size()));
  for (size_t n = 1; n <= list.size(); ++n) IniWriteString(section, prefix + std::to_string(n), list[n - 1]);
}

}  // namespace

// Callers get the live object; their changes reach the settings only through GameWriteOptions.
gameOptions& GameOptions() { return g; }

void GameReadOptions() {
  gameOptions& o = g;
  o.controlMode = IniReadInteger("Controls", "Mode", 1);
  o.hand = IniReadInteger("Controls", "Hand", 2);
  o.showPointer = IniReadBoolean("Controls", "Show Pointer", true);
  o.showFlyovers = IniReadBoolean("Controls", "Show Flyovers", true);
  o.showTips = IniReadBoolean("Controls", "Show Tips", true);
  o.showSpeechBubbles = IniReadBoolean("Audio", "Show Speech Bubbles", true);
  o.speechBubbleSpeed = IniReadInteger("Audio", "Speech Bubble Speed", 100);
  o.showHotspotNames = IniReadBoolean("Controls", "Show Hotspot Names", false);
  o.largeBubbleText = IniReadBoolean("Audio", "Large Bubble Text", false);
  // Assignment replaces the old list, so reading again does not double the entries.
  o.achievements = ReadNumberedList("Achievements", "Achievement");
  o.specialFeatures = ReadNumberedList("Special Features", "SpecialFeature");
}

void GameWriteOptions() {
  const gameOptions& o = g;
  IniWriteInteger("Controls", "Mode", o.controlMode);
  IniWriteInteger("Controls", "Hand", o.hand);
  IniWriteBoolean("Controls", "Show Pointer", o.showPointer);
  IniWriteBoolean("Controls", "Show Flyovers", o.showFlyovers);
  IniWriteBoolean("Controls", "Show Tips", o.showTips);
  IniWriteBoolean("Audio", "Show Speech Bubbles", o.showSpeechBubbles);
  IniWriteInteger("Audio", "Speech Bubble Speed", o.speechBubbleSpeed);
  IniWriteBoolean("Controls", "Show Hotspot Names", o.showHotspotNames);
  IniWriteBoolean("Audio", "Large Bubble Text", o.largeBubbleText);
  WriteNumberedList("Achievements", "Achievement", o.achievements);
  WriteNumberedList("Special Features", "SpecialFeature", o.specialFeatures);
}
