// Milliseconds per frame of the sample's world scene shown in a window (kvclient --window on Xvfb,
// through xvfb-run) against the same scene headless, measured in the same run. Each figure is the
// time of a long run less that of a short one over the frames between them, so start-up and the
// server's own start cancel out; the median of interleaved rounds is kept.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kShortRun = 60;
constexpr int kLongRun = 1260;
constexpr int kRounds = 5;

// Seconds for one run of the sample that taps through to the world at frame 3 and ends at frame
// `frames`; negative when the run fails.
double runSample(const std::string& data, bool window, int frames) {
  std::string cmd;
  if (window) cmd = "xvfb-run -a -s '-screen 0 960x640x24 -nolisten tcp' ";
  cmd += std::string(KVCLIENT_PATH) + " --fast --frames 0 --arg tap=3 --arg frames=" + std::to_string(frames) +
         " --data " + data + (window ? " --window" : "") + " >/dev/null 2>&1";
  const auto start = std::chrono::steady_clock::now();
  const int status = std::system(cmd.c_str());
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  return status == 0 ? took.count() : -1.0;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main() {
  if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) {
    std::fprintf(stderr, "bench_window: xvfb-run is not installed (scripts/bootstrap installs xvfb)\n");
    return 1;
  }
  char dir[] = "/tmp/kvbench_window.XXXXXX";
  if (!mkdtemp(dir)) return 1;
  const std::string data = dir;
  const std::string copy = "cp " KV_SAMPLE_DIR "/extend.zpk " KV_SAMPLE_DIR "/base.zpk " + data + "/";
  if (std::system(copy.c_str()) != 0) return 1;

  std::vector<double> window;
  std::vector<double> headless;
  for (int round = 0; round < kRounds; ++round) {
    for (bool inWindow : {true, false}) {
      const double shortRun = runSample(data, inWindow, kShortRun);
      const double longRun = runSample(data, inWindow, kLongRun);
      if (shortRun < 0 || longRun < 0) {
        std::fprintf(stderr, "bench_window: the sample did not run %s\n", inWindow ? "in a window" : "headless");
        return 1;
      }
      (inWindow ? window : headless).push_back((longRun - shortRun) * 1000.0 / (kLongRun - kShortRun));
    }
  }
  std::system(("rm -rf " + data).c_str());
  const double a = median(window);
  const double b = median(headless);
  std::printf("window: %.3f ms/frame; headless: %.3f ms/frame; ratio %.2f\n", a, b, b / a);
  return 0;
}
