#include "audio/OpenALBinding.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>

#include "platform/PlatformLibrary.h"

namespace {

struct openALBindingState {
  bool loaded = false;
};
openALBindingState g;

// Only this library decides whether OpenALBindingLoaded is true. ALSA below serves just to look up
// two functions, and its absence is tolerated.
platformLibrary alLibrary{"libopenal.so.1"};
platformLibrary alsaLibrary{"libasound.so.2"};

// ALSA's messages waiting for the audio module. ALSA may report from OpenAL
// Soft's mixing thread, so the list has a lock of its own and lives as long
// as the process (the handler stays set after the module stops).
constexpr size_t kMaxWaitingMessages = 256;  // more between two takes are dropped
// Every access to lines must hold lock.
struct waitingMessages {
  std::mutex lock;
  std::vector<std::string> lines;
};
waitingMessages& Waiting() {
  // A local static is constructed exactly once, even when two threads ask for it first at the same
  // moment.
  static waitingMessages waiting;
  return waiting;
}

// ALSA's error handler and snd_strerror, as libasound declares them.
using alsaErrorHandler = void (*)(const char* file, int line, const char* function, int error, const char* format, ...);
using alsaSetErrorHandler = int (*)(alsaErrorHandler handler);
using alsaErrorText = const char* (*)(int error);

// Keeps one ALSA message, worded as ALSA's own handler prints it.
void KeepAlsaMessage(const char* file, int line, const char* function, int error, const char* format, ...) {
  // Longer messages are cut to 1023 characters and the terminator.
  char text[1024];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof text, format ? format : "", arguments);
  va_end(arguments);
  std::string message = std::string("ALSA lib ") + (file ? file : "") + ":" + std::to_string(line) + ":(" +
                        (function ? function : "") + ") " + text;
  // Looked up once, on the first message. A null result is kept as well, and messages then go
  // without the error text.
  static const auto errorText = reinterpret_cast<alsaErrorText>(PlatformLibrarySymbol(alsaLibrary, "snd_strerror"));
  if (error && errorText) message += std::string(": ") + errorText(error);
  waitingMessages& waiting = Waiting();
  // Taken only now that the message is complete, so a reporting thread holds the lock just for the
  // append.
  std::lock_guard<std::mutex> hold(waiting.lock);
  // When the list is full the new message is dropped and the older ones stay.
  if (waiting.lines.size() < kMaxWaitingMessages) waiting.lines.push_back(std::move(message));
}

// Before OpenAL Soft is loaded and reads its settings.
void QuietSoundLibraries() {
  ::setenv("ALSOFT_LOGLEVEL", "0", 0);
  const auto setHandler =
      reinterpret_cast<alsaSetErrorHandler>(PlatformLibrarySymbol(alsaLibrary, "snd_lib_error_set_handler"));
  // Without ALSA there is no function to call, and the start goes on without a handler.
  if (setHandler) setHandler(KeepAlsaMessage);
}

}  // namespace

void OpenALBindingStart() {
  g = openALBindingState{};
  QuietSoundLibraries();
  g.loaded = PlatformLibraryLoaded(alLibrary);
}

std::vector<std::string> OpenALBindingTakeMessages() {
  waitingMessages& waiting = Waiting();
  std::lock_guard<std::mutex> hold(waiting.lock);
  // The list is moved out and replaced by an empty one under the same lock, so no message is lost
  // or handed out twice.
  return std::exchange(waiting.lines, {});
}

// Messages still waiting are untouched and can be taken after the stop.
void OpenALBindingStop() { g = openALBindingState{}; }

bool OpenALBindingLoaded() { return g.loaded; }

// alGetError clears the error as it returns it, which is why OpenALCall can use this both to
// discard an old error and to fetch the new one.
int OpenALTakeError() { return int(alGetError()); }

std::string OpenALErrorText(int code) {
  std::string number = std::to_string(code);
  switch (code) {
    case AL_NO_ERROR: return "There is not currently an error.  Error = " + number;
    case AL_INVALID_NAME: return "A bad name (ID) was passed to an OpenAL function.  Error = " + number;
    case AL_INVALID_ENUM: return "An invalid enum value was passed to an OpenAL function.  Error = " + number;
    case AL_INVALID_VALUE: return "An invalid value was passed to an OpenAL function.  Error = " + number;
    case AL_INVALID_OPERATION: return "The requested operation is not valid.  Error = " + number;
    case AL_OUT_OF_MEMORY:
      return "The requested operation resulted in OpenAL running out of memory.  Error = " + number;
    default: return "Unrecgoznied OpenAL error " + number + ".";
  }
}

// The OpenAL functions the audio module calls, forwarding to the library;
// they are called only once the start step has found it.
#define HL_AL_VOID(name, params, args) HL_LIBRARY_VOID(alLibrary, name, params, args)
#define HL_AL_VALUE(type, name, params, args) HL_LIBRARY_VALUE(alLibrary, {}, type, name, params, args)

// clang-format off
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
// clang-format on
