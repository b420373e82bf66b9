// Textures by key (the full path of the picture), so each picture is decoded and uploaded once.
// Leans on Image, Texture2D and the file utilities.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/Object.h"
#include "engine/textures/Texture2D.h"

namespace engine {

class Image;

class TextureCache : public Object {
 public:
  static TextureCache* sharedTextureCache();
  static void purgeSharedTextureCache();

  TextureCache() = default;
  ~TextureCache() override;

  // The cached texture for the picture, loading it through the file utilities the first time; null
  // and a log line when it cannot be read, decoded or uploaded. A picture with a side over what the
  // driver takes is refused from its header, before it is decoded. The cache holds the reference.
  Texture2D* addImage(const std::string& path);
  // A texture for a picture already in memory, cached under the key.
  Texture2D* addImage(Image* image, const std::string& key);
  Texture2D* textureForKey(const std::string& key) const;
  // Reads the picture again into the texture already cached for it (same object, new pixels), so
  // whatever shows it shows the new picture. False, with the old pixels kept, when the picture is
  // not cached or cannot be read or uploaded.
  bool reloadImage(const std::string& path);

  void removeTexture(Texture2D* texture);
  void removeTextureForKey(const std::string& key);
  void removeAllTextures();
  // Drops every texture that only the cache holds.
  void removeUnusedTextures();

  // Asynchronous loads: the file is read and decoded on one worker the cache owns, the texture is
  // uploaded on the engine thread from the next-frame queue. The handler gets the texture, or null
  // (with a log line), on a later frame, never inside this call, also when the picture is cached.
  // Requests for one path share one decode. Handlers run on the engine thread.
  using AsyncHandler = std::function<void(Texture2D*)>;
  void addImageAsync(const std::string& path, AsyncHandler handler);
  // The path's pending requests are dropped: no handler runs, nothing is added to the cache.
  void cancelImageAsync(const std::string& path);
  // Drops every pending request and joins the worker (the cache's destructor and the shutdown hook).
  void stopAsyncLoads();
  size_t pendingAsyncCount() const { return pending_.size(); }

 private:
  std::string keyForPath(const std::string& path) const;

  // What the worker and the deliveries queued for the engine thread share; outlives the cache, so a
  // delivery that arrives after a purge finds no owner and does nothing.
  struct AsyncShared {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::pair<std::string, unsigned>> jobs;  // key, ticket
    bool stopping = false;
    TextureCache* owner = nullptr;  // engine thread only
  };
  struct AsyncRequest {
    unsigned ticket = 0;
    std::vector<AsyncHandler> handlers;
  };
  void startWorker();
  static void workerLoop(std::shared_ptr<AsyncShared> shared);
  static void deliver(const std::shared_ptr<AsyncShared>& shared, const std::string& key, unsigned ticket,
                      std::shared_ptr<Image> image);

  std::map<std::string, Texture2D*> textures_;
  std::shared_ptr<AsyncShared> async_ = std::make_shared<AsyncShared>();
  std::map<std::string, AsyncRequest> pending_;
  unsigned nextTicket_ = 0;
  std::thread worker_;
  unsigned shutdownHook_ = 0;
};

}  // namespace engine
