// Settings: the player's options in one INI file, "settings.ini".
//
// Every read and write is an immediate, separate access to the file; nothing
// is cached. Reads take the player's file in the per-user data folder when it
// exists, else the copy shipped in the game folder, else nothing (defaults).
// Writes always go to the player's file, creating it, so the first write ends
// the use of the shipped copy.
//
// Format, following the usual profile-file rules: "[section]" lines open a
// section, "key=value" lines inside it; names are compared ignoring ASCII
// case and trimmed of blanks, values are trimmed and lose one pair of
// surrounding quotes; lines starting with ";" or "#" are comments; of
// duplicate keys the first counts. A value read is at most 2047 characters.
// A write replaces the key's line in place (or appends it to its section, or
// a new section to the file) and never leaves a half-written file: the new
// text goes to a temporary file in the same folder that then replaces the old.
#pragma once

#include <cstdint>
#include <string>

void IniStart();
void IniStop();

std::string IniReadString(const std::string& section, const std::string& key, const std::string& defaultValue);
int32_t IniReadInteger(const std::string& section, const std::string& key, int32_t defaultValue);
bool IniReadBoolean(const std::string& section, const std::string& key, bool defaultValue);
void IniWriteString(const std::string& section, const std::string& key, const std::string& value);
void IniWriteInteger(const std::string& section, const std::string& key, int32_t value);
void IniWriteBoolean(const std::string& section, const std::string& key, bool value);

// The file that reads use now, and the file that writes go to.
std::string IniReadPath();
std::string IniWritePath();
