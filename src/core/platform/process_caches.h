#pragma once
// The process-wide caches and registries of the till (decoded images, the
// screens behind the routes, the last user name typed at the login), kept
// with the platform services: each installed set of services has its own,
// so a test that installs fresh services starts with empty caches, and
// reset() empties them all at once.
//
//     struct ImageCache { QCache<QString, QImage> images{8}; };
//     platform::caches().get<ImageCache>().images.insert(url, new QImage(image));
#include <memory>
#include <typeindex>
#include <unordered_map>

namespace vpos::platform {

class ProcessCaches {
public:
    // The cache of type T, made on first use (T must be default-constructible).
    template <class T>
    T& get()
    {
        auto& slot = m_items[std::type_index(typeid(T))];
        if (!slot)
            slot = std::make_shared<T>();
        return *static_cast<T*>(slot.get());
    }
    // Drops every cache.
    void reset() { m_items.clear(); }

private:
    std::unordered_map<std::type_index, std::shared_ptr<void>> m_items;
};

// The caches of the installed services.
ProcessCaches& caches();

}  // namespace vpos::platform
