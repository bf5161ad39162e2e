// OpenAL binding: the OpenAL Soft library as the audio module sees it.
//
// The program does not link libopenal: the binding defines the OpenAL
// functions the audio module calls and forwards them to "libopenal.so.1",
// loaded on first use (see platform/PlatformLibrary.h). The start step loads
// it, and the audio module starts only when it could. The binding also owns
// the fixed texts that OpenAL error codes are logged with, and the bracket
// every fallible OpenAL call is made in: the error state is read (and so
// cleared) before the call and read again after it.
#pragma once

#include <string>

void OpenALBindingStart();
void OpenALBindingStop();

// True when libopenal could be loaded at start.
bool OpenALBindingLoaded();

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
