// The Ogg Vorbis reader of the audio module: a sound's stream decoded by
// libvorbisfile through the sound's data file, a fill at a time, rewound for
// looping; and the duration read from the last page's granule position.
#pragma once

#include <cstdint>
#include <string>

// Open returns success and sets id to the new sound (-1 when none was
// created); the others take the sound's table index.
bool AudioOggOpen(const std::string& fileName, int32_t& id);
bool AudioOggBufferData(int32_t index, uint32_t buffer);
bool AudioOggSeekData(int32_t index);
int32_t AudioOggGetMS(const std::string& fileName);
