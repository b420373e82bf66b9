// Receives the bytes of a map file read by GameResource::loadMapFile.
#pragma once

class MemoryStream;

class IReadBinaryFileCallBack {
public:
    virtual ~IReadBinaryFileCallBack() = default;
    // The stream is rewound and holds at least one byte; it lives only during the call.
    virtual void onBinaryFileLoad(MemoryStream& stream) = 0;
};
