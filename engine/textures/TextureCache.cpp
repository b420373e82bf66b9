/*
 * Maps picture keys to textures and holds one reference to each, loading either at once or through
 * a worker thread. An asynchronous request is filed under its key with a ticket. The worker reads
 * and decodes, then posts the image to the engine thread, where deliver() uploads it and calls the
 * handlers. The mutex covers only the job queue and the stop flag; the texture map, the pending
 * requests and the owner pointer belong to the engine thread. A delivery whose ticket no longer
 * matches is discarded, which is how cancelling works once decoding has begun.
 */
#include "engine/textures/TextureCache.h"

#include <utility>

#include "engine/base/Log.h"
#include "engine/base/MainThreadQueue.h"
#include "engine/base/ShutdownHooks.h"
#include "engine/platform/FileUtils.h"
#include "engine/textures/Image.h"

namespace engine {
namespace {

// Returns a reference to the pointer, so the functions below can both set and clear it.
TextureCache*& sharedCache() {
  static TextureCache* cache = nullptr;
  return cache;
}

}  // namespace

TextureCache* TextureCache::sharedTextureCache() {
  if (!sharedCache()) sharedCache() = new TextureCache();
  return sharedCache();
}

void TextureCache::purgeSharedTextureCache() {
  // Only the shared reference is dropped; the cache lives on while someone else retains it. The
  // next sharedTextureCache() makes a new one.
  if (sharedCache()) sharedCache()->release();
  sharedCache() = nullptr;
}

TextureCache::~TextureCache() {
  // The worker must be joined before the members go, because destroying a std::thread that is
  // still joinable ends the process.
  stopAsyncLoads();
  removeAllTextures();
}

// Different spellings that resolve to the same file share one key, and so one texture.
std::string TextureCache::keyForPath(const std::string& path) const {
  return FileUtils::getInstance()->fullPathForFilename(path);
}

Texture2D* TextureCache::addImage(const std::string& path) {
  if (path.empty()) {
    log("TextureCache: empty picture path");
    return nullptr;
  }
  const std::string key = keyForPath(path);
  if (Texture2D* cached = textureForKey(key)) return cached;
  // A picture the driver cannot take is refused from its header, before it is decoded; without a
  // context the upload refuses it.
  const int maxSide = Texture2D::maxTextureSide();
  Image image;
  if (!image.initWithImageFile(key, maxSide > 0 ? maxSide : Image::kMaxSide)) return nullptr;
  return addImage(&image, key);
}

Texture2D* TextureCache::addImage(Image* image, const std::string& key) {
  if (Texture2D* cached = textureForKey(key)) return cached;
  // The reference that comes with new passes to the map, so there is no retain here. On failure it
  // is released and nothing is cached, so a later call tries again.
  Texture2D* texture = new Texture2D();
  if (!texture->initWithImage(image)) {
    texture->release();
    return nullptr;
  }
  textures_[key] = texture;
  return texture;
}

bool TextureCache::reloadImage(const std::string& path) {
  Texture2D* texture = textureForKey(keyForPath(path));
  if (!texture) return false;
  const int maxSide = Texture2D::maxTextureSide();
  Image image;
  // Keeps the texture's own pixel format, even if the default has changed since it was made.
  return image.initWithImageFile(keyForPath(path), maxSide > 0 ? maxSide : Image::kMaxSide) &&
         texture->initWithImage(&image, texture->getPixelFormat());
}

// The pointer is borrowed: a caller that keeps it beyond the cache's entry must retain it.
Texture2D* TextureCache::textureForKey(const std::string& key) const {
  auto it = textures_.find(key);
  return it == textures_.end() ? nullptr : it->second;
}

void TextureCache::removeTexture(Texture2D* texture) {
  for (auto it = textures_.begin(); it != textures_.end(); ++it) {
    if (it->second == texture) {
      it->second->release();
      textures_.erase(it);
      // Leaves at once, because the erase has invalidated the iterator.
      return;
    }
  }
}

void TextureCache::removeTextureForKey(const std::string& key) {
  auto it = textures_.find(key);
  // The text is tried as given first, since pictures added from memory may have keys that are not
  // paths, and only then as a path to resolve.
  if (it == textures_.end()) it = textures_.find(keyForPath(key));
  if (it == textures_.end()) return;
  it->second->release();
  textures_.erase(it);
}

void TextureCache::removeAllTextures() {
  for (auto& entry : textures_) entry.second->release();
  textures_.clear();
}

void TextureCache::removeUnusedTextures() {
  for (auto it = textures_.begin(); it != textures_.end();) {
    // A single reference is the cache's own, so nobody else is using the texture.
    if (it->second->isSingleReference()) {
      it->second->release();
      // erase() returns the next entry, which is why only the other branch advances.
      it = textures_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace engine

namespace engine {

void TextureCache::addImageAsync(const std::string& path, AsyncHandler handler) {
  if (!handler) {
    log("TextureCache: asynchronous load of '%s' without a handler refused", path.c_str());
    return;
  }
  const std::string key = path.empty() ? std::string() : keyForPath(path);
  // A new key gets an entry with ticket 0, meaning that nothing is under way yet.
  AsyncRequest& request = pending_[key];
  request.handlers.push_back(std::move(handler));
  if (request.ticket) return;  // a decode or a delivery for this key is already on its way
  // Incremented first, so tickets start at 1. Requests for A, A and B make two jobs, with tickets
  // 1 and 2.
  request.ticket = ++nextTicket_;
  // Set on each new request because stopAsyncLoads() replaces the shared block with one that has
  // no owner.
  async_->owner = this;
  if (key.empty() || textureForKey(key)) {
    // Nothing to decode: delivered from the queue, so the handler still runs on a later frame.
    runOnEngineThread([shared = async_, key, ticket = request.ticket] { deliver(shared, key, ticket, nullptr); });
    return;
  }
  // The worker may start before the job is queued: it tests the queue under the lock before it
  // sleeps, so the job is not missed.
  startWorker();
  std::lock_guard<std::mutex> lock(async_->mutex);
  async_->jobs.emplace_back(key, request.ticket);
  async_->wake.notify_one();
}

void TextureCache::cancelImageAsync(const std::string& path) {
  const std::string key = path.empty() ? std::string() : keyForPath(path);
  auto it = pending_.find(key);
  if (it == pending_.end()) return;
  // Copied before the erase destroys the entry. If the worker has already taken the job, the loop
  // below finds nothing and deliver() drops the result. A new request for the path gets another
  // ticket, so the old result cannot answer it.
  const unsigned ticket = it->second.ticket;
  pending_.erase(it);
  std::lock_guard<std::mutex> lock(async_->mutex);
  for (auto job = async_->jobs.begin(); job != async_->jobs.end(); ++job) {
    if (job->second == ticket) {
      async_->jobs.erase(job);
      break;
    }
  }
}

void TextureCache::stopAsyncLoads() {
  {
    std::lock_guard<std::mutex> lock(async_->mutex);
    async_->stopping = true;
    async_->jobs.clear();
    async_->wake.notify_all();
  }
  // Joined outside the lock, since the worker needs the mutex to see the stop flag. A decode in
  // progress is finished first, so this can block for that long.
  if (worker_.joinable()) worker_.join();
  if (shutdownHook_) removeShutdownHook(shutdownHook_);
  shutdownHook_ = 0;
  // Deliveries still queued for the engine thread find no owner; a later request starts afresh.
  async_->owner = nullptr;
  // The old block keeps its stop flag for good; the fresh one lets a later request start a new
  // worker.
  async_ = std::make_shared<AsyncShared>();
  pending_.clear();
}

void TextureCache::startWorker() {
  if (worker_.joinable()) return;
  worker_ = std::thread(workerLoop, async_);
  // The hook captures this, so it must be gone before the cache is. stopAsyncLoads() removes it,
  // and the destructor calls that.
  shutdownHook_ = addShutdownHook("texture cache loads", [this] {
    shutdownHook_ = 0;  // the hook is being run and forgotten
    stopAsyncLoads();
  });
}

// Works on its own reference to the shared block and never touches the cache. The lock is held
// only to take a job, so requests and cancellations do not wait for a decode.
void TextureCache::workerLoop(std::shared_ptr<AsyncShared> shared) {
  for (;;) {
    std::pair<std::string, unsigned> job;
    {
      std::unique_lock<std::mutex> lock(shared->mutex);
      shared->wake.wait(lock, [&] { return shared->stopping || !shared->jobs.empty(); });
      if (shared->stopping) return;
      job = std::move(shared->jobs.front());
      shared->jobs.pop_front();
    }
    auto image = std::make_shared<Image>();
    // The driver's limit cannot be asked for on a thread without a GL context, so only the general
    // side limit applies here; the upload checks the driver's. A null image stands for failure.
    if (!image->initWithImageFile(job.first)) image.reset();
    runOnEngineThread([shared, key = std::move(job.first), ticket = job.second, image = std::move(image)] {
      deliver(shared, key, ticket, image);
    });
  }
}

void TextureCache::deliver(const std::shared_ptr<AsyncShared>& shared, const std::string& key, unsigned ticket,
                           std::shared_ptr<Image> image) {
  TextureCache* cache = shared->owner;
  if (!cache) return;
  auto it = cache->pending_.find(key);
  if (it == cache->pending_.end() || it->second.ticket != ticket) return;  // cancelled meanwhile
  std::vector<AsyncHandler> handlers = std::move(it->second.handlers);
  // The entry goes before the handlers run, so a handler can ask for the same path again and start
  // a new request.
  cache->pending_.erase(it);
  // Looked up again because a synchronous load may have cached the picture meanwhile; that texture
  // is then used and the decoded image dropped.
  Texture2D* texture = key.empty() ? nullptr : cache->textureForKey(key);
  if (!texture && image) texture = cache->addImage(image.get(), key);
  if (key.empty()) log("TextureCache: empty picture path");  // other failures were logged by the decoder
  // Held across the handlers: one may remove the texture from the cache or purge the cache.
  if (texture) texture->retain();
  // cache is not used from here on, since a handler may have destroyed it.
  for (auto& handler : handlers) handler(texture);
  if (texture) texture->release();
}

}  // namespace engine
