// Told once a map's pictures are loaded (the map's loading flag drops right after).
#pragma once

namespace cmap {

class IMapLoadingCompleteEvent {
public:
    virtual ~IMapLoadingCompleteEvent() = default;
    virtual void onMapLoadingCompleted() = 0;
};

}  // namespace cmap
