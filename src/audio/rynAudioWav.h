// The WAV reader of the audio module: the RIFF chunks walked to "data",
// the samples read a fill at a time, rewound for looping; and the duration
// from the byte rate and the data chunk's size.
#pragma once

#include <cstdint>
#include <string>

// Open returns success and sets id to the new sound (-1 when none was
// created); the others take the sound's table index.
bool AudioWavOpen(const std::string& fileName, int32_t& id);
bool AudioWavBufferData(int32_t index, uint32_t buffer);
void AudioWavSeekData(int32_t index);
int32_t AudioWavGetMS(const std::string& fileName);
