#include "audio/OpenALBinding.h"

#include <AL/al.h>

#include "framework/rynDataFile.h"

namespace {

struct openALBindingState {
  bool loaded = false;
};
openALBindingState g;

}  // namespace

void OpenALBindingStart() {
  g = openALBindingState{};
  g.loaded = DataFileFindInSearchPath("libopenal.so.1");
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
