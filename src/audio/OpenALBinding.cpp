#include "audio/OpenALBinding.h"

#include <AL/al.h>
#include <AL/alc.h>

#include "platform/PlatformLibrary.h"

namespace {

struct openALBindingState {
  bool loaded = false;
};
openALBindingState g;

platformLibrary alLibrary{"libopenal.so.1"};

}  // namespace

void OpenALBindingStart() {
  g = openALBindingState{};
  g.loaded = PlatformLibraryLoaded(alLibrary);
}

void OpenALBindingStop() { g = openALBindingState{}; }

bool OpenALBindingLoaded() { return g.loaded; }

int OpenALTakeError() { return int(alGetError()); }

std::string OpenALErrorText(int code) {
  std::string number = std::to_string(code);
  switch (code) {
    case AL_NO_ERROR:
      return "There is not currently an error.  Error = " + number;
    case AL_INVALID_NAME:
      return "A bad name (ID) was passed to an OpenAL function.  Error = " + number;
    case AL_INVALID_ENUM:
      return "An invalid enum value was passed to an OpenAL function.  Error = " + number;
    case AL_INVALID_VALUE:
      return "An invalid value was passed to an OpenAL function.  Error = " + number;
    case AL_INVALID_OPERATION:
      return "The requested operation is not valid.  Error = " + number;
    case AL_OUT_OF_MEMORY:
      return "The requested operation resulted in OpenAL running out of memory.  Error = " + number;
    default:
      return "Unrecgoznied OpenAL error " + number + ".";
  }
}

// The OpenAL functions the audio module calls, forwarding to the library;
// they are called only once the start step has found it.
#define HL_AL_VOID(name, params, args) HL_LIBRARY_VOID(alLibrary, name, params, args)
#define HL_AL_VALUE(type, name, params, args) HL_LIBRARY_VALUE(alLibrary, {}, type, name, params, args)

HL_AL_VOID(alBufferData, (ALuint buffer, ALenum format, const ALvoid* data, ALsizei size, ALsizei frequency),
           (buffer, format, data, size, frequency))
HL_AL_VOID(alDeleteBuffers, (ALsizei n, const ALuint* buffers), (n, buffers))
HL_AL_VOID(alDeleteSources, (ALsizei n, const ALuint* sources), (n, sources))
HL_AL_VOID(alGenBuffers, (ALsizei n, ALuint* buffers), (n, buffers))
HL_AL_VOID(alGenSources, (ALsizei n, ALuint* sources), (n, sources))
HL_AL_VALUE(ALenum, alGetError, (void), ())
HL_AL_VOID(alGetSourcei, (ALuint source, ALenum param, ALint* value), (source, param, value))
HL_AL_VOID(alSourcePause, (ALuint source), (source))
HL_AL_VOID(alSourcePlay, (ALuint source), (source))
HL_AL_VOID(alSourceQueueBuffers, (ALuint source, ALsizei n, const ALuint* buffers), (source, n, buffers))
HL_AL_VOID(alSourceStop, (ALuint source), (source))
HL_AL_VOID(alSourceUnqueueBuffers, (ALuint source, ALsizei n, ALuint* buffers), (source, n, buffers))
HL_AL_VOID(alSourcef, (ALuint source, ALenum param, ALfloat value), (source, param, value))
HL_AL_VOID(alSourcefv, (ALuint source, ALenum param, const ALfloat* values), (source, param, values))
HL_AL_VOID(alSourcei, (ALuint source, ALenum param, ALint value), (source, param, value))
HL_AL_VALUE(ALCboolean, alcCloseDevice, (ALCdevice * device), (device))
HL_AL_VALUE(ALCcontext*, alcCreateContext, (ALCdevice * device, const ALCint* attributes), (device, attributes))
HL_AL_VOID(alcDestroyContext, (ALCcontext * context), (context))
HL_AL_VALUE(ALCboolean, alcMakeContextCurrent, (ALCcontext * context), (context))
HL_AL_VALUE(ALCdevice*, alcOpenDevice, (const ALCchar* device), (device))
