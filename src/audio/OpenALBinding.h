// OpenAL binding: the OpenAL Soft library as the audio module sees it.
//
// The program does not link libopenal: the binding defines the OpenAL
// functions the audio module calls and forwards them to "libopenal.so.1",
// loaded on first use (see platform/PlatformLibrary.h). The start step loads
// it, and the audio module starts only when it could. The binding also owns
// the fixed texts that OpenAL error codes are logged with, and the bracket
// every fallible OpenAL call is made in: the error state is read (and so
// cleared) before the call and read again after it.
//
// The sound libraries' own messages stay off standard error, which belongs
// to the program's own sentences. ALSA, which OpenAL Soft's ALSA backend
// uses, reports through an error handler that the start step replaces: its
// messages ("ALSA lib pcm.c:...") are kept, from whichever thread they come,
// until the audio module takes them for the log's trace lines. OpenAL Soft's
// own messages ("AL lib: ...") cannot be caught that way (it writes them
// itself, buffered, to standard error or to a file named in ALSOFT_LOGFILE),
// so they are turned off unless the player set ALSOFT_LOGLEVEL.
#pragma once

#include <string>
#include <vector>

void OpenALBindingStart();
void OpenALBindingStop();

// True when libopenal could be loaded at start.
bool OpenALBindingLoaded();

// The sound libraries' messages caught since the last call, oldest first,
// each one line as the library would have printed it.
std::vector<std::string> OpenALBindingTakeMessages();

// The log text for an OpenAL error code (AL_INVALID_NAME and the like).
std::string OpenALErrorText(int code);

// Clears the OpenAL error state, runs the call, and returns the error it left
// (0 when none).
template <class Call>
int OpenALCall(Call&& call);

// Implementation detail of OpenALCall, kept out of line so this header does
// not need the OpenAL headers.
int OpenALTakeError();

template <class Call>
int OpenALCall(Call&& call) {
  OpenALTakeError();
  call();
  return OpenALTakeError();
}
