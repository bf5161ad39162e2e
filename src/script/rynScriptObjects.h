// Script objects: what script code can read and write of an object, and
// whether the pointer is on it.
//
// Code names an object by its index in the script and an attribute by a
// number; reads and writes have separate numberings per type, and 255 is the
// order of every type. A written value is converted to the attribute's type.
// Writes that move or recolour an object adjust its compiled models in place;
// frame numbers out of range are clamped to 1 with a logged message. Three
// List attributes (item text, icon and value) are arrays addressed by an
// index that the code gives before the value.
//
// Hit tests find whether a point in script space (or camera space for the
// members of a camera) lies on an object; they also keep a List's item under
// the pointer and a Mat's region under the pointer up to date.
#pragma once

#include <cstdint>
#include <vector>

#include "script/rynScript.h"

// Reads attribute `attribute` of object `object` into out; false when the
// attribute does not exist or the index is out of range.
bool ScriptObjectAttributeGet(script& s, int32_t object, uint8_t attribute, int32_t index, parameter& out);
// Writes it; false for an attribute that does not exist or a bad index.
bool ScriptObjectAttributeSet(script& s, int32_t object, uint8_t attribute, int32_t index, const parameter& value);

// Sorts a draw-order list by ascending order, keeping equal orders in place.
void ScriptObjectsSortOrder(std::vector<objOrder>& list);
// Places a Slider's knob for its value.
void ScriptObjectSliderPlaceKnob(objSlider& slider);

// The index of the object that the point hits when object `object` is tested
// (a camera answers with its member), or -1.
int32_t ScriptObjectHitTest(script& s, int32_t object, int32_t display, int32_t x, int32_t y);

// The topmost object at a point (drawOrder from last to first, objects in a
// camera only through it), each tested against `display`, or against its own
// display when `display` is negative; -1 when none.
int32_t ScriptObjectUnder(script& s, int32_t display, int32_t x, int32_t y);
// The event object of an object: its index and its name, or for a Mat on a
// named region that region's name; the cleared value for a bad index.
eventObject ScriptObjectEventObject(const script& s, int32_t object);
// Moves a frame set's models so that its left and top become the given ones.
void ScriptObjectFramesMoveTo(frameSet& frames, int32_t left, int32_t top);
// Places the models of a Slider's current knob frame at its knobOffset.
void ScriptObjectSliderPlaceKnobModels(objSlider& slider);
