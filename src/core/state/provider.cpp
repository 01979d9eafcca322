/*
 * Keeps the graph of provider nodes consistent: it builds values on demand, throws them away when
 * something they watch changes, and tells listeners. A change first marks the whole chain of
 * dependents dirty, and only then does flush rebuild the nodes that have listeners; the others
 * wait for their next read. Each node's generation number rises with every build and invalidation,
 * which is how a Ref or timer from an earlier build notices that it is outdated. Unused
 * autoDispose nodes are removed on a later event-loop turn, not at once.
 */
#include "core/state/provider.h"

#include <QTimer>

#include <algorithm>

namespace vpos::state {

namespace {
ProviderContainer*& currentSlot()
{
    static ProviderContainer* c = nullptr;
    return c;
}

template <class T>
void eraseWeak(std::vector<std::weak_ptr<T>>& list, const T* target)
{
    // Entries whose node has already died are swept out along with the target.
    std::erase_if(list, [target](const std::weak_ptr<T>& w) {
        auto p = w.lock();
        return !p || p.get() == target;
    });
}
}  // namespace

// --- Subscription ---

void Subscription::close()
{
    auto listener = m_listener.lock();
    if (!listener || !listener->active)
        return;
    // Cleared before the removal, because notifyListeners may be walking a copy of the list and
    // goes by this flag. It also makes a second close do nothing.
    listener->active = false;
    if (auto node = m_node.lock())
        node->container.removeListener(*node, listener.get());
}

bool Subscription::isActive() const
{
    auto listener = m_listener.lock();
    return listener && listener->active && !m_node.expired();
}

// --- Ref ---

void Ref::onDispose(std::function<void()> fn)
{
    if (auto node = m_node.lock(); node && mounted())
        node->disposers.push_back(std::move(fn));
}

void Ref::invalidateSelf()
{
    auto node = m_node.lock();
    if (!node || !mounted())
        return;
    // Not while the value is being built: the next event-loop turn does it.
    if (node->building) {
        // The request lapses if the value is replaced before the timer fires: one made in
        // generation 3 does nothing once the node is at 4.
        std::weak_ptr<detail::Node> weak = node;
        const int gen = m_generation;
        QTimer::singleShot(0, &node->container, [weak, gen] {
            auto n = weak.lock();
            if (n && n->generation == gen && !n->removed)
                n->container.invalidateKey(n->key);
        });
        return;
    }
    node->container.invalidateKey(node->key);
}

bool Ref::mounted() const
{
    auto node = m_node.lock();
    return node && !node->removed && node->generation == m_generation;
}

ProviderContainer& Ref::container() const
{
    auto node = m_node.lock();
    if (!node)
        throw ProviderError("provider used after it was dropped");
    return node->container;
}

// --- ProviderContainer ---

ProviderContainer::ProviderContainer(std::vector<Override> overrides, QObject* parent) : QObject(parent)
{
    // If a target is overridden twice, the later entry wins.
    for (auto& o : overrides)
        m_overrides[o.target] = o.replacement;
}

ProviderContainer::~ProviderContainer()
{
    // Set first, so that callbacks run during teardown schedule no dispose checks and spread no
    // value changes.
    m_destroying = true;
    if (currentSlot() == this)
        currentSlot() = nullptr;
    // Moved out so that a disposer calling back into the container cannot alter the map being
    // walked.
    auto nodes = std::move(m_nodes);
    m_nodes.clear();
    for (auto& [key, node] : nodes) {
        node->removed = true;
        runDisposers(*node);
        node->onInvalidate();
    }
    nodes.clear();
}

ProviderContainer& ProviderContainer::current()
{
    if (!currentSlot())
        throw ProviderError("no provider container");
    return *currentSlot();
}

ProviderContainer* ProviderContainer::currentOrNull() { return currentSlot(); }
void ProviderContainer::setCurrent(ProviderContainer* container) { currentSlot() = container; }

detail::Key ProviderContainer::resolve(detail::Key key) const
{
    // Only the definition is swapped; the argument stays, so overriding a family covers each of
    // its members.
    auto it = m_overrides.find(key.def);
    if (it != m_overrides.end())
        key.def = it->second.get();
    return key;
}

void ProviderContainer::ensureBuilt(detail::Node& node)
{
    if (node.built && !node.dirty)
        return;
    if (node.building)
        throw ProviderError(QStringLiteral("provider depends on itself: ") + node.describe());
    rebuild(node);
}

bool ProviderContainer::rebuild(detail::Node& node)
{
    // The create function is foreign code and may drop the last other reference to this node.
    auto keep = node.shared_from_this();
    node.building = true;
    node.dirty = false;
    // Raised before build(), so the Ref made there carries the new number and counts as mounted.
    ++node.generation;
    bool changed = false;
    try {
        changed = node.build();
    } catch (...) {
        node.building = false;
        // A failed build counts as not built, so the next read tries again; the links it made
        // before failing are undone.
        node.built = false;
        detachDependencies(node);
        throw;
    }
    node.building = false;
    node.built = true;
    return changed;
}

void ProviderContainer::addDependency(detail::Node& dependent, detail::Node& dependency)
{
    // Watching the same provider twice in one build leaves a single link in each direction.
    for (const auto& w : dependent.dependencies)
        if (w.lock().get() == &dependency)
            return;
    dependent.dependencies.push_back(dependency.weak_from_this());
    dependency.dependents.push_back(dependent.weak_from_this());
}

void ProviderContainer::detachDependencies(detail::Node& node)
{
    auto deps = std::move(node.dependencies);
    node.dependencies.clear();
    for (auto& w : deps) {
        if (auto dep = w.lock()) {
            eraseWeak(dep->dependents, &node);
            scheduleDisposeCheck(*dep);
        }
    }
}

void ProviderContainer::runDisposers(detail::Node& node)
{
    auto disposers = std::move(node.disposers);
    node.disposers.clear();
    for (auto& fn : disposers)
        fn();
}

void ProviderContainer::invalidateNode(detail::Node& node, std::vector<std::shared_ptr<detail::Node>>& touched)
{
    // Also ends the recursion in a diamond: if B and C watch A and D watches both, D is marked
    // through B and returns here when reached through C.
    if (!node.built || node.dirty || node.removed)
        return;
    node.dirty = true;
    // Raised before the disposers run, so the old Ref is already unmounted and cannot register
    // further ones.
    ++node.generation;
    touched.push_back(node.shared_from_this());
    runDisposers(node);
    node.onInvalidate();
    // The next build registers whatever it watches then, which may differ from this time.
    detachDependencies(node);
    // A copy, because each invalidated dependent removes itself from node.dependents during the
    // loop.
    auto dependents = node.dependents;
    for (auto& w : dependents)
        if (auto d = w.lock())
            invalidateNode(*d, touched);
}

void ProviderContainer::invalidateKey(const detail::Key& key)
{
    auto it = m_nodes.find(resolve(key));
    if (it == m_nodes.end())
        return;
    auto node = it->second;
    std::vector<std::shared_ptr<detail::Node>> touched;
    invalidateNode(*node, touched);
    flush(touched);
}

void ProviderContainer::invalidateDef(const detail::DefBase* def)
{
    const detail::DefBase* target = resolve(detail::Key{def, nullptr}).def;
    // Collected first, since invalidating runs callbacks that could add or remove nodes while
    // m_nodes is being walked.
    std::vector<std::shared_ptr<detail::Node>> members;
    for (auto& [key, node] : m_nodes)
        if (key.def == target)
            members.push_back(node);
    std::vector<std::shared_ptr<detail::Node>> touched;
    for (auto& n : members)
        invalidateNode(*n, touched);
    flush(touched);
}

void ProviderContainer::valueChanged(detail::Node& node)
{
    if (m_destroying || node.removed)
        return;
    auto keep = node.shared_from_this();
    std::vector<std::shared_ptr<detail::Node>> touched;
    // The node already holds its new value, so only its dependents are marked. That happens before
    // the listeners run, so a listener reading a dependent gets a freshly built value.
    auto dependents = node.dependents;
    for (auto& w : dependents)
        if (auto d = w.lock())
            invalidateNode(*d, touched);
    notifyListeners(node);
    flush(touched);
}

void ProviderContainer::flush(const std::vector<std::shared_ptr<detail::Node>>& touched)
{
    for (const auto& node : touched) {
        if (node->removed || !node->dirty)
            continue;
        // Nobody is listening, so the node stays dirty and is rebuilt by its next read, if there
        // is one.
        if (node->listeners.empty()) {
            scheduleDisposeCheck(*node);
            continue;
        }
        bool changed = false;
        try {
            changed = rebuild(*node);
        } catch (...) {
            continue;  // the failure reaches whoever reads the value next
        }
        if (changed)
            notifyListeners(*node);
    }
}

void ProviderContainer::notifyListeners(detail::Node& node)
{
    // Callbacks may subscribe or close subscriptions. The copy keeps the walk valid; a listener
    // added meanwhile is not called in this round.
    auto listeners = node.listeners;
    for (auto& l : listeners)
        if (l->active && l->onChange)
            l->onChange();
}

void ProviderContainer::removeListener(detail::Node& node, const detail::Listener* listener)
{
    std::erase_if(node.listeners, [listener](const std::shared_ptr<detail::Listener>& l) { return l.get() == listener; });
    scheduleDisposeCheck(node);
}

bool ProviderContainer::isUsed(const detail::Node& node)
{
    if (!node.listeners.empty())
        return true;
    return std::any_of(node.dependents.begin(), node.dependents.end(), [](const auto& w) { return !w.expired(); });
}

void ProviderContainer::scheduleDisposeCheck(detail::Node& node)
{
    if (!node.autoDispose || node.removed || node.disposeCheckScheduled || m_destroying || isUsed(node))
        return;
    // One pending check per node is enough. The delay lets a value that was just read gain a
    // listener or dependent in the same turn, and removeIfUnused tests again.
    node.disposeCheckScheduled = true;
    std::weak_ptr<detail::Node> weak = node.weak_from_this();
    QTimer::singleShot(0, this, [this, weak] {
        if (auto n = weak.lock()) {
            n->disposeCheckScheduled = false;
            removeIfUnused(n);
        }
    });
}

void ProviderContainer::removeIfUnused(const std::shared_ptr<detail::Node>& node)
{
    if (node->removed || isUsed(*node) || node->building)
        return;
    auto it = m_nodes.find(node->key);
    // The key may by now belong to a newer node, which must stay.
    if (it == m_nodes.end() || it->second != node)
        return;
    // Marked and erased before the disposers run, so a read from one of them creates a new node
    // instead of reviving this one.
    node->removed = true;
    m_nodes.erase(it);
    runDisposers(*node);
    node->onInvalidate();
    // This can leave its dependencies unused in turn, and they then get their own dispose check.
    detachDependencies(*node);
}

}  // namespace vpos::state
