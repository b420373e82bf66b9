// A map file already in memory, handed to KvMap::loadMap: its bytes and their count.
#pragma once

class KvMapLoadInterface {
public:
    virtual ~KvMapLoadInterface() = default;
    virtual const void* GetData() = 0;
    virtual int GetSize() = 0;
};
