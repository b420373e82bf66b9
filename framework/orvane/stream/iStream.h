// Streams: the byte stream interface behind map files, render data and server messages, with the
// typed readers and writers that fix the binary encoding. Leans only on the engine's log and check.
#pragma once

class iStream {
 public:
  // Values are part of the script surface: never renumber.
  enum AccessMode { ReadAccess = 0, WriteAccess = 1, AppendAccess = 2, ReadWriteAccess = 3 };
  enum AccessPattern { Random = 0, Sequential = 1 };
  enum SeekOrigin { Begin = 0, Current = 1, End = 2 };

  virtual ~iStream() {}
  virtual bool CanRead() const = 0;
  virtual bool CanWrite() const = 0;
  virtual bool CanSeek() const = 0;
  virtual bool CanBeMapped() const = 0;
  virtual void SetSize(int bytes) = 0;
  virtual int GetSize() const = 0;
  virtual int GetPosition() const = 0;
  virtual void SetAccessMode(AccessMode mode) = 0;
  virtual AccessMode GetAccessMode() const = 0;
  virtual void SetAccessPattern(AccessPattern pattern) = 0;
  virtual AccessPattern GetAccessPattern() const = 0;
  virtual bool Open() = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  virtual void Write(const void* source, int count) = 0;
  virtual int Read(void* buffer, int count) = 0;
  virtual void Seek(int offset, SeekOrigin origin) = 0;
  virtual void Flush() = 0;
  virtual bool Eof() const = 0;
  virtual void* Map() = 0;
  virtual void Unmap() = 0;
  virtual bool IsMapped() const = 0;
  virtual void Dump() = 0;
};
