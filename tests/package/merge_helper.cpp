// Merges one patch into base packages, as the merge worker does in the game, for the merge kill test:
//   package_merge_helper PATCH BASE...
// Prints "progress N" on standard output (unbuffered) as each member starts. Exit 0 after the merge
// reported success, 1 when it ended otherwise.
#include <semaphore.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <string>

#include "framework/orvane/package/KvPackageUpdateMgr.h"
#include "framework/orvane/package/KvPackgePatchDelegate.h"

namespace {

class Printer : public KvPackgePatchDelegate {
 public:
  Printer() { sem_init(&done_, 0, 0); }
  ~Printer() override { sem_destroy(&done_); }
  void onPatchProgress(int processed, int) override {
    const std::string line = "progress " + std::to_string(processed) + "\n";
    if (write(STDOUT_FILENO, line.data(), line.size()) < 0) return;
  }
  void onSuccess() override {
    succeeded_ = true;
    sem_post(&done_);
  }
  // Success, or a minute without it.
  bool wait() {
    timespec until{};
    clock_gettime(CLOCK_REALTIME, &until);
    until.tv_sec += 60;
    while (sem_timedwait(&done_, &until) != 0) {
      if (errno != EINTR) return false;
    }
    return succeeded_;
  }

 private:
  sem_t done_;
  bool succeeded_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: package_merge_helper PATCH BASE...\n");
    return 2;
  }
  KvPackageUpdateMgr* merger = KvPackageUpdateMgr::instance();
  Printer* printer = new Printer();
  merger->setDelegate(printer);
  for (int i = 2; i < argc; ++i) merger->addBasePackage(argv[i]);
  merger->addPatch(argv[1]);
  merger->startUpdate();
  const bool ok = printer->wait();
  KvPackageUpdateMgr::fini();
  printer->release();
  return ok ? 0 : 1;
}
