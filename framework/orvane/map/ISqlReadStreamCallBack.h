// The script-visible base of readers that receive a whole file as a stream (the map facade).
#pragma once

#include "framework/orvane/map/IReadBinaryFileCallBack.h"

class ISqlReadStreamCallBack : public IReadBinaryFileCallBack {};
