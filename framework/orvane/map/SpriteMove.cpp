/*
 * Moves one sprite along a route and keeps the grid, finder and clock that all movers share. Init
 * must run before movers are constructed, because the constructor passes the shared pointers to
 * the mover's path as they are at that moment. BlockChanged then fills the grid and reloads the
 * finder from it. After that CreatePath makes a route at the current clock time, and each Tick
 * asks the path for the position at that clock and remembers the answer for the getters.
 */
#include "framework/orvane/map/SpriteMove.h"

#include <algorithm>
#include <vector>

#include "engine/base/Array.h"
#include "engine/base/Log.h"
#include "framework/orvane/map/LogicBlock.h"
#include "framework/orvane/map/LogicFinder.h"
#include "framework/orvane/map/LogicPath.h"
#include "framework/orvane/map/pathPoint.h"
#include "framework/orvane/stream/BinaryReader.h"
#include "framework/orvane/stream/MemoryStream.h"

namespace cmap {

LogicBlock* SpriteMove::slogicblock = nullptr;
LogicFinder* SpriteMove::slogicfinder = nullptr;
unsigned int SpriteMove::scurrenttime = 0;

SpriteMove::SpriteMove() : m_path(new LogicPath) { m_path->Init(slogicblock, slogicfinder); }

SpriteMove::~SpriteMove() { delete m_path; }

SpriteMove* SpriteMove::create() {
  SpriteMove* move = new SpriteMove;
  move->autorelease();
  return move;
}

bool SpriteMove::CreatePath(int x1, int y1, int z, int x2, int y2) {
  return m_path->Create(IntPoint(x1, y1), IntPoint(x2, y2), z, 300, false, scurrenttime) != 0;
}

engine::Array* SpriteMove::GetMovePoints(int, int, int, int) { return engine::Array::create(); }

// Differs from GetMovePoints only in the case of its first letter, yet this is the one that
// returns the route.
engine::Array* SpriteMove::getMovePoints(int, int, int, int) { return m_path->getMovePoints(); }

void SpriteMove::ClearPath() { m_path->Clear(); }

// A negative speed becomes 1 instead of wrapping to a huge unsigned value; 0 is passed on as it
// is.
void SpriteMove::SetSpeed(int speed) { m_path->SetSpeed(speed < 0 ? 1u : static_cast<unsigned>(speed)); }

int SpriteMove::GetSpeed() { return static_cast<int>(m_path->GetSpeed()); }

// Also stores the result, so getEndX and getEndY are only as fresh as the last call made here.
void SpriteMove::GetEndXY(int& x, int& y) {
  engine::Array* points = m_path->getMovePoints();
  if (points && points->count() > 0) {
    const pathPoint* last = static_cast<const pathPoint*>(points->lastObject());
    m_endX = last->x;
    m_endY = last->y;
  } else {
    m_endX = m_x;
    m_endY = m_y;
  }
  x = m_endX;
  y = m_endY;
}

bool SpriteMove::Tick(int& x, int& y, int& dir) {
  const bool arrived = m_path->Update(x, y, dir, scurrenttime);
  // When idle the path leaves the arguments alone, so the remembered position becomes whatever the
  // caller passed in.
  m_x = x;
  m_y = y;
  m_dir = dir;
  return arrived;
}

void SpriteMove::Init() {
  if (!slogicblock) slogicblock = new LogicBlock;
  if (!slogicfinder) slogicfinder = new LogicFinder;
}

void SpriteMove::End() {
  delete slogicfinder;
  slogicfinder = nullptr;
  delete slogicblock;
  // Nulling both pointers lets the static queries below notice the missing grid and allows a later
  // Init to build new ones.
  slogicblock = nullptr;
}

void SpriteMove::BlockChanged(MemoryStream& stream) {
  if (!slogicblock || !slogicfinder) {
    engine::log("SpriteMove::BlockChanged: no walkability grid (SpriteMove::Init not called)");
    return;
  }
  BinaryReader reader;
  reader.SetStream(&stream, false);
  if (!reader.Open()) return;
  // An empty stream leaves the present grid and finder as they are.
  if (reader.Eof()) {
    reader.Close();
    return;
  }
  const int width = reader.ReadInt();
  const int height = reader.ReadInt();
  const int count = reader.ReadInt();
  // Read no further than the stream holds; the grid blocks whatever the bytes do not cover.
  const int available = std::max(0, stream.GetSize() - stream.GetPosition());
  // A count of 100 with 60 bytes left gives 60; a negative count gives 0, and then no pointer is
  // taken.
  const int stored = std::max(0, std::min(count, available));
  // Taken straight from the stream's block: a map's grid is megabytes, copied once into the grid.
  const unsigned char* bytes =
      stored > 0 ? static_cast<const unsigned char*>(stream.GetRawPointer()) + stream.GetPosition() : nullptr;
  const bool refused = !slogicblock->SetBlockData(width, height, bytes, stored);
  // The bytes were read through the raw pointer, which does not move the stream, so it is stepped
  // past them here.
  if (stored > 0) stream.Seek(stored, iStream::Current);
  reader.Close();
  if (!refused && stored < width * height)
    engine::log("SpriteMove::BlockChanged: %d of the %d x %d grid's bytes present; the rest stay blocked", stored,
                width, height);
  // The border has to be blocked before the finder reloads, since the finder is loaded from this
  // grid.
  slogicblock->InitAreaLimit();
  slogicfinder->ReLoad(*slogicblock);
}

// Without a grid each cell counts as blocked, whereas IsHaveBlock then reports no block.
bool SpriteMove::IsBlock(int x, int y) { return !slogicblock || slogicblock->IsBlock(x, y); }

bool SpriteMove::IsHaveBlock(int x1, int y1, int x2, int y2) {
  return slogicblock && slogicblock->HaveBlock(IntPoint(x1, y1), IntPoint(x2, y2));
}

IntPoint SpriteMove::finBlock(int x1, int y1, int x2, int y2) {
  IntPoint cell;
  if (slogicblock) slogicblock->FirstBlock(IntPoint(x1, y1), IntPoint(x2, y2), cell);
  return cell;
}

}  // namespace cmap
