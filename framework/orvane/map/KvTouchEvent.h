// A touch on the map as the touch handler sees it: screen and map pixels. Events handed to a
// handler live only during the call; the live set lets the script glue refuse one kept past it.
#pragma once

class KvTouchEvent {
public:
    KvTouchEvent();
    KvTouchEvent(int screenX, int screenY, int mapX, int mapY);
    ~KvTouchEvent();
    KvTouchEvent(const KvTouchEvent&) = delete;
    KvTouchEvent& operator=(const KvTouchEvent&) = delete;

    int getScreenX() const { return m_screenX; }
    int getScreenY() const { return m_screenY; }
    int getMapX() const { return m_mapX; }
    int getMapY() const { return m_mapY; }
    // The logic cell (16 pixels), rounding toward zero.
    int getMapCellX() const { return m_mapX / 16; }
    int getMapCellY() const { return m_mapY / 16; }

    // Whether the pointer names an event that exists now.
    static bool isLive(const KvTouchEvent* event);

private:
    int m_screenX = 0;
    int m_screenY = 0;
    int m_mapX = 0;
    int m_mapY = 0;
};
