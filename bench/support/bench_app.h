#pragma once
// main() for benchmarks that need widgets: an application on the offscreen
// platform (unless another is chosen), the till's fonts, the light theme and
// fake platform services (memory preferences, fake clock).
//
//     VPOS_BENCH_UI_MAIN()
namespace vpos::bench {

int runWithApplication(int argc, char** argv);

}  // namespace vpos::bench

#define VPOS_BENCH_UI_MAIN()                                                 \
    int main(int argc, char** argv) { return ::vpos::bench::runWithApplication(argc, argv); }
