#include "audio/OggBinding.h"

#include <vorbis/codec.h>

#include "framework/rynDataFile.h"

namespace {

struct oggBindingState {
  bool loaded = false;
};
oggBindingState g;

}  // namespace

void OggBindingStart() {
  g = oggBindingState{};
  g.loaded = DataFileFindInSearchPath("libogg.so.0") && DataFileFindInSearchPath("libvorbis.so.0") &&
             DataFileFindInSearchPath("libvorbisfile.so.3");
}

void OggBindingStop() { g = oggBindingState{}; }

bool OggBindingLoaded() { return g.loaded; }

std::string OggErrorText(int code) {
  std::string number = std::to_string(code);
  switch (code) {
    case OV_ENOSEEK:
      return "Bitstream is not seekable.  Error = " + number;
    case OV_EBADLINK:
      return "Invalid stream section supplied to libvorbisfile, or the requested link is corrupt.  Error = " + number;
    case OV_EINVAL:
      return "Invalid argument value; possibly called with an OggVorbis_File structure that isn't open.  Error = " +
             number;
    case OV_EFAULT:
      return "Internal logic fault; indicates a bug or heap/stack corruption.  Error = " + number;
    case OV_EREAD:
      return "A read from media returned an error.  Error = " + number;
    case OV_HOLE:
      return "Interruption in the data (e.g. garbage between pages, loss of sync followed by recapture, or a corrupt "
             "page).  Error = " +
             number;
    default:
      return "Unrecgoznied Ogg Vorbis error " + number + ".";
  }
}
