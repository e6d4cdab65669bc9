/* The floor of the window figures: a bare SDL program that opens a window of the device screen's
 * size and presents frames into its surface, as plainly as SDL allows.
 *
 * usage: bare_window [PRESENTS]
 * Prints the CLOCK_MONOTONIC microseconds at which the first frame was shown, then, when
 * PRESENTS > 0, the microseconds that each of that many further full-frame presents took, one a
 * line, and exits. bench/figures.py builds it with the system's C compiler and SDL.
 */
#include <SDL.h>

#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static unsigned long long microseconds(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (unsigned long long)ts.tv_sec * 1000000ull + (unsigned long long)ts.tv_nsec / 1000ull;
}

int main(int argc, char** argv) {
  const int presents = argc > 1 ? atoi(argv[1]) : 0;
  /* As the program under test: a software window surface, no GL context. */
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    fprintf(stderr, "bare_window: %s\n", SDL_GetError());
    return 2;
  }
  SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                        480, 640, 0);
  SDL_Surface* surface = window ? SDL_GetWindowSurface(window) : NULL;
  if (!surface) {
    fprintf(stderr, "bare_window: %s\n", SDL_GetError());
    return 2;
  }
  SDL_FillRect(surface, NULL, SDL_MapRGB(surface->format, 255, 255, 255));
  SDL_UpdateWindowSurface(window);
  printf("%llu\n", microseconds());
  for (int i = 0; i < presents; ++i) {
    SDL_FillRect(surface, NULL, SDL_MapRGB(surface->format, i & 1 ? 255 : 0, 255, 255));
    const unsigned long long t0 = microseconds();
    SDL_UpdateWindowSurface(window);
    printf("%llu\n", microseconds() - t0);
  }
  fflush(stdout);
  SDL_DestroyWindow(window);
  return 0;
}
