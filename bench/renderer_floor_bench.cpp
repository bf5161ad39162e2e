// What the libraries alone cost before the game does anything: a program of
// a few lines that does what every start of the runtime must do (SDL's video,
// an OpenAL device, a 1280 x 800 OpenGL window with a depth buffer) and then
// draws one 1280 x 800 picture as 64 x 64 tiles, 60 times a second for three
// seconds. Its start to the first presented frame and its peak resident
// memory are the floor under the runtime's own figures (demo_bench): on a
// software renderer most of both is the driver's code being loaded and its
// drawing threads and buffers, which no game can go below.
//
// The figures are measured as demo_bench measures the runtime: from the
// spawn of the process to the first frame, and the peak resident memory the
// kernel reports when it ends. GL and OpenAL are reached through their own
// libraries, not through the engine's platform layer.
//
// Run by hand, under a virtual X server (llvmpipe draws):
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/renderer_floor_bench [rounds]
#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <GL/gl.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 800;
constexpr int kTile = 64;
constexpr int kFrames = 180;

double Now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

// The GL 1.1 calls the child uses, taken from the driver.
struct glCalls {
  void (*Viewport)(GLint, GLint, GLsizei, GLsizei);
  void (*MatrixMode)(GLenum);
  void (*LoadIdentity)();
  void (*Ortho)(GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble);
  void (*Enable)(GLenum);
  void (*Clear)(GLbitfield);
  void (*GenTextures)(GLsizei, GLuint*);
  void (*BindTexture)(GLenum, GLuint);
  void (*TexParameteri)(GLenum, GLenum, GLint);
  void (*TexImage2D)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*);
  void (*Begin)(GLenum);
  void (*End)();
  void (*TexCoord2f)(GLfloat, GLfloat);
  void (*Vertex2i)(GLint, GLint);
};

template <typename F>
void Take(F& f, const char* name) {
  f = reinterpret_cast<F>(SDL_GL_GetProcAddress(name));
}

glCalls TakeCalls() {
  glCalls c{};
  Take(c.Viewport, "glViewport");
  Take(c.MatrixMode, "glMatrixMode");
  Take(c.LoadIdentity, "glLoadIdentity");
  Take(c.Ortho, "glOrtho");
  Take(c.Enable, "glEnable");
  Take(c.Clear, "glClear");
  Take(c.GenTextures, "glGenTextures");
  Take(c.BindTexture, "glBindTexture");
  Take(c.TexParameteri, "glTexParameteri");
  Take(c.TexImage2D, "glTexImage2D");
  Take(c.Begin, "glBegin");
  Take(c.End, "glEnd");
  Take(c.TexCoord2f, "glTexCoord2f");
  Take(c.Vertex2i, "glVertex2i");
  return c;
}

// An OpenAL device and context, as the runtime opens at its start; closed
// again by Close.
struct audio {
  void* library = nullptr;
  void* device = nullptr;
  void* context = nullptr;

  template <typename F>
  F Call(const char* name) const {
    return reinterpret_cast<F>(dlsym(library, name));
  }
  void Open() {
    library = dlopen("libopenal.so.1", RTLD_NOW);
    if (!library) return;
    auto open = Call<void* (*)(const char*)>("alcOpenDevice");
    auto create = Call<void* (*)(void*, const int*)>("alcCreateContext");
    auto current = Call<char (*)(void*)>("alcMakeContextCurrent");
    if (!open || !create || !current || !(device = open(nullptr))) return;
    context = create(device, nullptr);
    current(context);
  }
  void Close() const {
    if (!device) return;
    Call<char (*)(void*)>("alcMakeContextCurrent")(nullptr);
    if (context) Call<void (*)(void*)>("alcDestroyContext")(context);
    Call<char (*)(void*)>("alcCloseDevice")(device);
  }
};

std::vector<GLuint> UploadPicture(const glCalls& gl) {
  std::vector<uint8_t> pixels(size_t(kTile) * kTile * 3);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 2654435761u >> 24);
  std::vector<GLuint> tiles(size_t(kWidth / kTile) * size_t((kHeight + kTile - 1) / kTile));
  gl.GenTextures(GLsizei(tiles.size()), tiles.data());
  for (GLuint tile : tiles) {
    gl.BindTexture(GL_TEXTURE_2D, tile);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGB, kTile, kTile, 0, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
  }
  return tiles;
}

void DrawPicture(const glCalls& gl, const std::vector<GLuint>& tiles) {
  gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  const int columns = kWidth / kTile;
  for (size_t i = 0; i < tiles.size(); ++i) {
    const int x = int(i % size_t(columns)) * kTile, y = int(i / size_t(columns)) * kTile;
    gl.BindTexture(GL_TEXTURE_2D, tiles[i]);
    gl.Begin(GL_QUADS);
    gl.TexCoord2f(0, 0), gl.Vertex2i(x, y);
    gl.TexCoord2f(1, 0), gl.Vertex2i(x + kTile, y);
    gl.TexCoord2f(1, 1), gl.Vertex2i(x + kTile, y + kTile);
    gl.TexCoord2f(0, 1), gl.Vertex2i(x, y + kTile);
    gl.End();
  }
}

// The measured program: writes a byte to `ready` after its first frame.
int Child(int ready) {
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER) != 0) return 1;
  audio sound;
  sound.Open();
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
  SDL_Window* window = SDL_CreateWindow("renderer floor", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL);
  if (!window || !SDL_GL_CreateContext(window)) return 1;
  SDL_GL_SetSwapInterval(0);
  const glCalls gl = TakeCalls();
  if (!gl.Vertex2i) return 1;
  const std::vector<GLuint> tiles = UploadPicture(gl);
  gl.Viewport(0, 0, kWidth, kHeight);
  gl.MatrixMode(GL_PROJECTION);
  gl.LoadIdentity();
  gl.Ortho(0, kWidth, kHeight, 0, -1, 1);
  gl.MatrixMode(GL_MODELVIEW);
  gl.LoadIdentity();
  gl.Enable(GL_TEXTURE_2D);
  gl.Enable(GL_DEPTH_TEST);
  for (int frame = 0; frame < kFrames; ++frame) {
    for (SDL_Event e; SDL_PollEvent(&e);) {
    }
    DrawPicture(gl, tiles);
    SDL_GL_SwapWindow(window);
    if (frame == 0) {
      const char byte = 1;
      if (write(ready, &byte, 1) != 1) return 1;
    }
    SDL_Delay(16);
  }
  sound.Close();
  return 0;
}

struct roundResult {
  double startToFrame = 0;
  double peakMegabytes = 0;
};

bool Round(const char* self, roundResult& r) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return false;
  const std::string fd = std::to_string(pipeEnds[1]);
  std::vector<std::string> env = {"ALSOFT_DRIVERS=null"};
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "ALSOFT_DRIVERS=", 15) != 0) env.emplace_back(*e);
  std::vector<char*> envp;
  for (std::string& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  char childFlag[] = "--child";
  std::vector<char*> argv = {const_cast<char*>(self), childFlag, const_cast<char*>(fd.c_str()), nullptr};
  const double start = Now();
  pid_t pid = 0;
  if (posix_spawn(&pid, self, nullptr, nullptr, argv.data(), envp.data()) != 0) return false;
  close(pipeEnds[1]);
  char byte = 0;
  const bool drew = read(pipeEnds[0], &byte, 1) == 1;
  r.startToFrame = Now() - start;
  close(pipeEnds[0]);
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return false;
  r.peakMegabytes = double(usage.ru_maxrss) / 1024.0;
  return drew && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double Median(std::vector<roundResult> rounds, double roundResult::*field) {
  std::sort(rounds.begin(), rounds.end(),
            [field](const roundResult& a, const roundResult& b) { return a.*field < b.*field; });
  return rounds[rounds.size() / 2].*field;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--child") == 0) return Child(std::atoi(argv[2]));
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  std::vector<roundResult> results;
  for (int i = 0; i < rounds; ++i) {
    roundResult r;
    if (!Round("/proc/self/exe", r)) {
      std::fprintf(stderr, "renderer_floor_bench: the drawing program failed (is there an X display?)\n");
      return 1;
    }
    std::printf("round %d: start %.0f ms, peak %.1f MB\n", i + 1, r.startToFrame, r.peakMegabytes);
    results.push_back(r);
  }
  std::printf("median of %d rounds:\n", rounds);
  std::printf("start to the first frame: %.0f ms\n", Median(results, &roundResult::startToFrame));
  std::printf("peak resident memory: %.1f MB\n", Median(results, &roundResult::peakMegabytes));
  return 0;
}
