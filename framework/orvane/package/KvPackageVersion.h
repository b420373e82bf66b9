// What addPackageName reports about a mounted package; all zero when mounting failed.
#pragma once

struct KvPackageVersion {
  int mainVersion = 0;
  int subVersion = 0;
  unsigned char format = 0;
};
