#pragma once
// The provider container: the till's shared state.
//
// A provider is declared once, as a global object named as the feature names
// it, with the function that creates its value:
//
//     const Provider<std::shared_ptr<MapService>> mapServiceProvider(
//         [](Ref& ref) { return std::make_shared<MapService>(ref.watch(apiClientProvider)); },
//         "mapServiceProvider");
//
//     const FutureProviderFamily<MapData, QString> mapDataProvider(
//         [](Ref& ref, const QString& branchId) -> QCoro::Task<MapData> {
//             co_return co_await ref.read(mapServiceProvider)->getMapData(branchId);
//         }, "mapDataProvider");
//
// Kinds: Provider (a value), StateProvider (a value that is set from outside),
// StateNotifierProvider (a notifier object that publishes a state) and
// FutureProvider (an asynchronous value: AsyncValue<T>), each also as a
// family keyed by an argument ("mapDataProvider(branchId)").
//
// Rules:
// - A value is created on its first read and kept for the container's life,
//   unless the provider is autoDispose(): then it is dropped as soon as
//   nothing watches it (no listener, no dependent provider).
// - ref.watch(other) inside a create function makes a dependency: when
//   `other` changes, this value is thrown away (its onDispose callbacks run)
//   and created again; listeners are told about the new value. A plain
//   value whose type has == tells its listeners only when it differs.
// - invalidate() throws a value away the same way; a whole family at once
//   with invalidateFamily().
// - A FutureProvider that loads again keeps its last data (and error) in the
//   AsyncValue until the new result arrives; results of a superseded load are
//   dropped.
// - Screens subscribe with watch(provider, this, callback): the callback
//   gets the current value at once and every change after it, and the
//   subscription ends with the QObject.
// - Tests make their own container, with overrides for fakes.
//
// Notifier coroutines: a StateNotifier is held by shared_ptr; a coroutine of
// a notifier keeps `auto self = shared_from_this();` and checks mounted()
// after each co_await before it sets the state.
#include "core/error/app_exception.h"
#include "core/state/async_value.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoroSignal>
#include <QCoroTask>

#include <concepts>
#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <unordered_map>
#include <vector>

namespace vpos::state {

class ProviderContainer;
class Ref;

// Thrown when a provider is read that depends on itself, or when the
// container is gone while somebody waits for it.
class ProviderError : public AppException {
public:
    explicit ProviderError(const QString& message) : AppException(message) {}
};

// ---------------------------------------------------------------------------
// StateNotifier

template <class S>
class StateNotifier : public std::enable_shared_from_this<StateNotifier<S>> {
public:
    using State = S;
    explicit StateNotifier(S initial) : m_state(std::move(initial)) {}
    virtual ~StateNotifier() = default;

    const S& state() const { return m_state; }
    // False once the container has dropped this notifier.
    bool mounted() const { return !m_disposed; }

    // Called when the container drops the notifier; subclasses stop their work here.
    virtual void dispose() { m_disposed = true; }

protected:
    // This notifier as its own type, for coroutines that must keep it alive.
    template <class D>
    std::shared_ptr<D> sharedAs()
    {
        return std::static_pointer_cast<D>(this->shared_from_this());
    }

protected:
    // Every new state is published, also one equal to the last.
    void setState(S next)
    {
        if (m_disposed)
            return;
        m_state = std::move(next);
        if (m_onChange)
            m_onChange();
    }

private:
    friend struct NotifierAccess;
    S m_state;
    bool m_disposed = false;
    std::function<void()> m_onChange;
};

struct NotifierAccess {
    template <class S>
    static void bind(StateNotifier<S>& n, std::function<void()> onChange) { n.m_onChange = std::move(onChange); }
};

namespace detail {

// --- keys -----------------------------------------------------------------

struct ArgBase {
    virtual ~ArgBase() = default;
    virtual size_t hash() const = 0;
    virtual bool equals(const ArgBase& other) const = 0;
};

template <class A>
struct ArgOf final : ArgBase {
    explicit ArgOf(A v) : value(std::move(v)) {}
    size_t hash() const override { return size_t(qHash(value, 0)); }
    bool equals(const ArgBase& other) const override
    {
        const auto* o = dynamic_cast<const ArgOf*>(&other);
        return o && o->value == value;
    }
    A value;
};

class Node;

struct DefBase {
    explicit DefBase(QString n) : name(std::move(n)) {}
    virtual ~DefBase() = default;
    QString name;
    bool autoDispose = false;
};

struct Key {
    const DefBase* def = nullptr;
    std::shared_ptr<const ArgBase> arg;
    bool operator==(const Key& o) const
    {
        if (def != o.def)
            return false;
        if (arg == o.arg)
            return true;
        return arg && o.arg && arg->equals(*o.arg);
    }
};

struct KeyHash {
    size_t operator()(const Key& k) const
    {
        return std::hash<const void*>()(k.def) ^ (k.arg ? k.arg->hash() * 1000003u : 0);
    }
};

struct Listener {
    std::function<void()> onChange;
    bool active = true;
};

class SettleSignal : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void settled();
};

// --- nodes ----------------------------------------------------------------

class Node : public std::enable_shared_from_this<Node> {
public:
    Node(ProviderContainer& c, Key k, bool autoDisposeFlag) : container(c), key(std::move(k)), autoDispose(autoDisposeFlag) {}
    virtual ~Node() = default;

    // Computes the value; returns whether listeners should hear of it.
    virtual bool build() = 0;
    // The value is thrown away (invalidation) or the node removed.
    virtual void onInvalidate() {}

    ProviderContainer& container;
    Key key;
    bool autoDispose;
    bool built = false;
    bool dirty = false;
    bool building = false;
    bool removed = false;
    bool disposeCheckScheduled = false;
    int generation = 0;
    std::vector<std::weak_ptr<Node>> dependencies;
    std::vector<std::weak_ptr<Node>> dependents;
    std::vector<std::shared_ptr<Listener>> listeners;
    std::vector<std::function<void()>> disposers;

    QString describe() const { return key.def ? key.def->name : QString(); }
};

}  // namespace detail

// ---------------------------------------------------------------------------
// Provider handles. A handle names a provider (and its family argument); the
// values live in a container.

template <class T>
class Provider;
template <class T>
class StateProvider;
template <class N>
class StateNotifierProvider;
template <class T>
class FutureProvider;

// What ProviderContainer and Ref need of every handle kind.
template <class P>
concept ProviderHandle = requires(const P& p) {
    typename P::Value;
    { p.key() } -> std::same_as<detail::Key>;
};

// ---------------------------------------------------------------------------
// Subscription

class Subscription {
public:
    Subscription() = default;
    Subscription(std::weak_ptr<detail::Node> node, std::weak_ptr<detail::Listener> listener)
        : m_node(std::move(node)), m_listener(std::move(listener)) {}
    // Ends the subscription (the owner's destruction does this too).
    void close();
    bool isActive() const;

private:
    std::weak_ptr<detail::Node> m_node;
    std::weak_ptr<detail::Listener> m_listener;
};

// ---------------------------------------------------------------------------
// Overrides (tests)

struct Override {
    const detail::DefBase* target;
    std::shared_ptr<const detail::DefBase> replacement;
};

// ---------------------------------------------------------------------------
// Container

class ProviderContainer : public QObject {
    Q_OBJECT
public:
    explicit ProviderContainer(std::vector<Override> overrides = {}, QObject* parent = nullptr);
    ~ProviderContainer() override;

    // The application's container (set by the root application, or by a test).
    static ProviderContainer& current();
    static ProviderContainer* currentOrNull();
    static void setCurrent(ProviderContainer* container);

    template <ProviderHandle P>
    typename P::Value read(const P& provider)
    {
        auto node = nodeFor(provider);
        ensureBuilt(*node);
        scheduleDisposeCheck(*node);
        return P::valueOf(*node);
    }

    // Calls `callback` with the current value now (unless fireImmediately is
    // false) and with every change after it, until `owner` is destroyed or
    // the subscription is closed.
    template <ProviderHandle P, class F>
    Subscription watch(const P& provider, QObject* owner, F&& callback, bool fireImmediately = true)
    {
        auto node = nodeFor(provider);
        std::weak_ptr<detail::Node> weak = node;
        auto listener = std::make_shared<detail::Listener>();
        listener->onChange = [weak, cb = std::function<void(const typename P::Value&)>(std::forward<F>(callback))] {
            if (auto n = weak.lock())
                cb(P::valueOf(*n));
        };
        node->listeners.push_back(listener);
        Subscription sub(node, listener);
        if (owner)
            QObject::connect(owner, &QObject::destroyed, this, [sub]() mutable { sub.close(); });
        ensureBuilt(*node);
        if (fireImmediately && listener->active)
            listener->onChange();
        return sub;
    }

    template <ProviderHandle P>
    void invalidate(const P& provider)
    {
        invalidateKey(provider.key());
    }

    // Throws away every member of a family.
    template <class Family>
    void invalidateFamily(const Family& family)
    {
        invalidateDef(family.def());
    }

    template <ProviderHandle P>
    typename P::Value refresh(const P& provider)
    {
        invalidate(provider);
        return read(provider);
    }

    template <ProviderHandle P>
    bool exists(const P& provider) const
    {
        auto it = m_nodes.find(resolve(provider.key()));
        return it != m_nodes.end() && it->second->built;
    }

    template <class T>
    void setState(const StateProvider<T>& provider, T value);

    template <class T, class F>
    void update(const StateProvider<T>& provider, F&& fn)
    {
        setState(provider, fn(read(provider)));
    }

    template <class N>
    std::shared_ptr<N> notifier(const StateNotifierProvider<N>& provider);

    // The data of an asynchronous provider, waiting for a running load.
    template <class T>
    QCoro::Task<T> future(FutureProvider<T> provider);
    // The same data shared instead of copied (a large value: the catalogue).
    template <class T>
    QCoro::Task<std::shared_ptr<const T>> futureShared(FutureProvider<T> provider);

    // --- used by nodes and Ref ---
    void ensureBuilt(detail::Node& node);
    void invalidateKey(const detail::Key& key);
    void valueChanged(detail::Node& node);
    void addDependency(detail::Node& dependent, detail::Node& dependency);
    void scheduleDisposeCheck(detail::Node& node);
    void removeListener(detail::Node& node, const detail::Listener* listener);

    template <ProviderHandle P>
    std::shared_ptr<detail::Node> nodeFor(const P& provider)
    {
        const detail::Key key = resolve(provider.key());
        auto it = m_nodes.find(key);
        if (it != m_nodes.end())
            return it->second;
        const auto* def = static_cast<const typename P::Def*>(key.def);
        auto node = P::makeNode(*this, *def, key);
        m_nodes.emplace(key, node);
        return node;
    }

private:
    detail::Key resolve(detail::Key key) const;
    bool rebuild(detail::Node& node);
    void invalidateDef(const detail::DefBase* def);
    void invalidateNode(detail::Node& node, std::vector<std::shared_ptr<detail::Node>>& touched);
    void detachDependencies(detail::Node& node);
    void runDisposers(detail::Node& node);
    void flush(const std::vector<std::shared_ptr<detail::Node>>& touched);
    void notifyListeners(detail::Node& node);
    void removeIfUnused(const std::shared_ptr<detail::Node>& node);
    static bool isUsed(const detail::Node& node);

    std::unordered_map<detail::Key, std::shared_ptr<detail::Node>, detail::KeyHash> m_nodes;
    std::unordered_map<const detail::DefBase*, std::shared_ptr<const detail::DefBase>> m_overrides;
    std::vector<std::shared_ptr<const detail::DefBase>> m_ownedDefs;
    bool m_destroying = false;
};

// Makes `container` the current one for a scope (tests, the root application).
class ScopedContainer {
public:
    explicit ScopedContainer(ProviderContainer& container) : m_previous(ProviderContainer::currentOrNull())
    {
        ProviderContainer::setCurrent(&container);
    }
    ~ScopedContainer() { ProviderContainer::setCurrent(m_previous); }
    ScopedContainer(const ScopedContainer&) = delete;
    ScopedContainer& operator=(const ScopedContainer&) = delete;

private:
    ProviderContainer* m_previous;
};

// ---------------------------------------------------------------------------
// Ref: what a create function gets.

class Ref {
public:
    Ref(std::weak_ptr<detail::Node> node, int generation) : m_node(std::move(node)), m_generation(generation) {}

    // Reads another provider and rebuilds this one when it changes.
    template <ProviderHandle P>
    typename P::Value watch(const P& provider)
    {
        auto self = m_node.lock();
        if (!self)
            throw ProviderError("provider used after it was dropped");
        auto& c = self->container;
        auto dep = c.nodeFor(provider);
        c.ensureBuilt(*dep);
        if (mounted())
            c.addDependency(*self, *dep);
        return P::valueOf(*dep);
    }

    // Reads another provider without depending on it.
    template <ProviderHandle P>
    typename P::Value read(const P& provider)
    {
        return container().read(provider);
    }

    // Waits for the data of an asynchronous provider and depends on it.
    template <class T>
    QCoro::Task<T> watchFuture(const FutureProvider<T>& provider)
    {
        watch(provider);
        return container().future(provider);
    }

    template <class N>
    std::shared_ptr<N> notifier(const StateNotifierProvider<N>& provider)
    {
        return container().notifier(provider);
    }

    template <ProviderHandle P>
    void invalidate(const P& provider)
    {
        container().invalidate(provider);
    }

    // Runs when this value is thrown away or the container ends.
    void onDispose(std::function<void()> fn);
    // Throws this value away (it is created again on the next read).
    void invalidateSelf();
    // The value this Ref was made for is still the current one.
    bool mounted() const;
    ProviderContainer& container() const;

private:
    std::weak_ptr<detail::Node> m_node;
    int m_generation;
};

// ---------------------------------------------------------------------------
// Provider<T>

namespace detail {

template <class T>
struct ValueDef : DefBase {
    ValueDef(std::function<T(Ref&, const ArgBase*)> c, QString n) : DefBase(std::move(n)), create(std::move(c)) {}
    std::function<T(Ref&, const ArgBase*)> create;
};

template <class T>
class ValueNode final : public Node {
public:
    ValueNode(ProviderContainer& c, Key k, const ValueDef<T>& def) : Node(c, k, def.autoDispose), m_def(def) {}
    bool build() override
    {
        Ref ref(weak_from_this(), generation);
        T next = m_def.create(ref, key.arg.get());
        bool changed = true;
        if constexpr (std::equality_comparable<T>)
            changed = !value || !(*value == next);
        value = std::move(next);
        return changed;
    }
    std::optional<T> value;

private:
    const ValueDef<T>& m_def;
};

}  // namespace detail

template <class T>
class Provider {
public:
    using Value = T;
    using Def = detail::ValueDef<T>;

    Provider(std::function<T(Ref&)> create, QString name = {})
        : m_def(std::make_shared<Def>([c = std::move(create)](Ref& ref, const detail::ArgBase*) { return c(ref); }, std::move(name)))
    {
    }
    Provider(std::shared_ptr<Def> def, std::shared_ptr<const detail::ArgBase> arg) : m_def(std::move(def)), m_arg(std::move(arg)) {}

    // Dropped as soon as nothing watches it.
    Provider autoDispose() const
    {
        m_def->autoDispose = true;
        return *this;
    }
    detail::Key key() const { return {m_def.get(), m_arg}; }
    const Def* def() const { return m_def.get(); }

    // A replacement for tests.
    Override overrideWith(std::function<T(Ref&)> create) const
    {
        auto d = std::make_shared<Def>([c = std::move(create)](Ref& ref, const detail::ArgBase*) { return c(ref); }, m_def->name);
        d->autoDispose = m_def->autoDispose;
        return {m_def.get(), d};
    }
    Override overrideWithValue(T value) const
    {
        return overrideWith([value](Ref&) { return value; });
    }

    static std::shared_ptr<detail::Node> makeNode(ProviderContainer& c, const Def& def, const detail::Key& key)
    {
        return std::make_shared<detail::ValueNode<T>>(c, key, def);
    }
    static const T& valueOf(detail::Node& n) { return *static_cast<detail::ValueNode<T>&>(n).value; }

private:
    std::shared_ptr<Def> m_def;
    std::shared_ptr<const detail::ArgBase> m_arg;
};

// ---------------------------------------------------------------------------
// StateProvider<T>

namespace detail {
template <class T>
class StateValueNode final : public Node {
public:
    StateValueNode(ProviderContainer& c, Key k, const ValueDef<T>& def) : Node(c, k, def.autoDispose), m_def(def) {}
    bool build() override
    {
        Ref ref(weak_from_this(), generation);
        value = m_def.create(ref, key.arg.get());
        return true;
    }
    std::optional<T> value;

private:
    const ValueDef<T>& m_def;
};
}  // namespace detail

template <class T>
class StateProvider {
public:
    using Value = T;
    using Def = detail::ValueDef<T>;

    StateProvider(std::function<T(Ref&)> create, QString name = {})
        : m_def(std::make_shared<Def>([c = std::move(create)](Ref& ref, const detail::ArgBase*) { return c(ref); }, std::move(name)))
    {
    }
    StateProvider(std::shared_ptr<Def> def, std::shared_ptr<const detail::ArgBase> arg) : m_def(std::move(def)), m_arg(std::move(arg)) {}

    StateProvider autoDispose() const
    {
        m_def->autoDispose = true;
        return *this;
    }
    detail::Key key() const { return {m_def.get(), m_arg}; }
    const Def* def() const { return m_def.get(); }

    Override overrideWithValue(T value) const
    {
        auto d = std::make_shared<Def>([value](Ref&, const detail::ArgBase*) { return value; }, m_def->name);
        d->autoDispose = m_def->autoDispose;
        return {m_def.get(), d};
    }

    static std::shared_ptr<detail::Node> makeNode(ProviderContainer& c, const Def& def, const detail::Key& key)
    {
        return std::make_shared<detail::StateValueNode<T>>(c, key, def);
    }
    static const T& valueOf(detail::Node& n) { return *static_cast<detail::StateValueNode<T>&>(n).value; }

private:
    std::shared_ptr<Def> m_def;
    std::shared_ptr<const detail::ArgBase> m_arg;
};

template <class T>
void ProviderContainer::setState(const StateProvider<T>& provider, T value)
{
    auto node = nodeFor(provider);
    ensureBuilt(*node);
    auto& typed = static_cast<detail::StateValueNode<T>&>(*node);
    if constexpr (std::equality_comparable<T>) {
        if (typed.value && *typed.value == value)
            return;
    }
    typed.value = std::move(value);
    valueChanged(*node);
}

// ---------------------------------------------------------------------------
// StateNotifierProvider<N>: N derives from StateNotifier<S>; the value is S.

namespace detail {
template <class N>
struct NotifierDef : DefBase {
    NotifierDef(std::function<std::shared_ptr<N>(Ref&, const ArgBase*)> c, QString n) : DefBase(std::move(n)), create(std::move(c)) {}
    std::function<std::shared_ptr<N>(Ref&, const ArgBase*)> create;
};

template <class N>
class NotifierNode final : public Node {
public:
    NotifierNode(ProviderContainer& c, Key k, const NotifierDef<N>& def) : Node(c, k, def.autoDispose), m_def(def) {}
    ~NotifierNode() override { release(); }
    bool build() override
    {
        release();
        Ref ref(weak_from_this(), generation);
        notifier = m_def.create(ref, key.arg.get());
        std::weak_ptr<Node> weak = weak_from_this();
        const int gen = generation;
        NotifierAccess::bind(*notifier, [weak, gen] {
            auto self = weak.lock();
            if (self && self->generation == gen && !self->dirty)
                self->container.valueChanged(*self);
        });
        return true;
    }
    void onInvalidate() override { release(); }
    std::shared_ptr<N> notifier;

private:
    void release()
    {
        if (notifier) {
            NotifierAccess::bind(*notifier, nullptr);
            notifier->dispose();
        }
    }
    const NotifierDef<N>& m_def;
};
}  // namespace detail

template <class N>
class StateNotifierProvider {
public:
    using State = typename N::State;
    using Value = State;
    using Def = detail::NotifierDef<N>;

    StateNotifierProvider(std::function<std::shared_ptr<N>(Ref&)> create, QString name = {})
        : m_def(std::make_shared<Def>([c = std::move(create)](Ref& ref, const detail::ArgBase*) { return c(ref); }, std::move(name)))
    {
    }
    StateNotifierProvider(std::shared_ptr<Def> def, std::shared_ptr<const detail::ArgBase> arg) : m_def(std::move(def)), m_arg(std::move(arg)) {}

    StateNotifierProvider autoDispose() const
    {
        m_def->autoDispose = true;
        return *this;
    }
    detail::Key key() const { return {m_def.get(), m_arg}; }
    const Def* def() const { return m_def.get(); }

    Override overrideWith(std::function<std::shared_ptr<N>(Ref&)> create) const
    {
        auto d = std::make_shared<Def>([c = std::move(create)](Ref& ref, const detail::ArgBase*) { return c(ref); }, m_def->name);
        d->autoDispose = m_def->autoDispose;
        return {m_def.get(), d};
    }

    static std::shared_ptr<detail::Node> makeNode(ProviderContainer& c, const Def& def, const detail::Key& key)
    {
        return std::make_shared<detail::NotifierNode<N>>(c, key, def);
    }
    static const State& valueOf(detail::Node& n) { return static_cast<detail::NotifierNode<N>&>(n).notifier->state(); }

private:
    std::shared_ptr<Def> m_def;
    std::shared_ptr<const detail::ArgBase> m_arg;
};

template <class N>
std::shared_ptr<N> ProviderContainer::notifier(const StateNotifierProvider<N>& provider)
{
    auto node = nodeFor(provider);
    ensureBuilt(*node);
    scheduleDisposeCheck(*node);
    return static_cast<detail::NotifierNode<N>&>(*node).notifier;
}

// ---------------------------------------------------------------------------
// FutureProvider<T>: the value is AsyncValue<T>.

namespace detail {
template <class T>
struct FutureDef : DefBase {
    FutureDef(std::function<QCoro::Task<T>(Ref, const ArgBase*)> c, QString n) : DefBase(std::move(n)), create(std::move(c)) {}
    std::function<QCoro::Task<T>(Ref, const ArgBase*)> create;
    bool keepEqualValue = false;
    // Takes the data a new result puts aside (see FutureProvider::retireWith).
    std::function<void(std::shared_ptr<const T>)> retire;
};

template <class T>
class FutureNode final : public Node {
public:
    FutureNode(ProviderContainer& c, Key k, const FutureDef<T>& def) : Node(c, k, def.autoDispose), m_def(def) {}
    ~FutureNode() override
    {
        // Wake whoever waits, so that it sees the provider is gone.
        Q_EMIT settle->settled();
    }
    bool build() override
    {
        state = state.reloading();
        run(std::static_pointer_cast<FutureNode>(shared_from_this()), generation);
        return true;
    }
    void onInvalidate() override { ++generation; }

    AsyncValue<T> state;
    std::shared_ptr<SettleSignal> settle = std::make_shared<SettleSignal>();

private:
    // Parameters live in the coroutine frame: the node is watched weakly, so
    // a dropped provider does not wait for its load.
    static QCoro::Task<> run(std::weak_ptr<FutureNode> weak, int gen)
    {
        QCoro::Task<T> task;
        {
            auto self = weak.lock();
            if (!self)
                co_return;
            try {
                task = self->m_def.create(Ref(weak, gen), self->key.arg.get());
            } catch (...) {
                self->finish(gen, AsyncValue<T>::error(std::current_exception()));
                co_return;
            }
        }
        AsyncValue<T> result;
        try {
            result = AsyncValue<T>::data(co_await std::move(task));
        } catch (...) {
            result = AsyncValue<T>::error(std::current_exception());
        }
        if (auto self = weak.lock())
            self->finish(gen, std::move(result));
    }

    void finish(int gen, AsyncValue<T> result)
    {
        if (gen != generation || removed) {
            // A load that a newer one has superseded: its data is never shown.
            if (m_def.retire && result.hasValue()) {
                std::shared_ptr<const T> unused = result.sharedValue();
                result = AsyncValue<T>();
                m_def.retire(std::move(unused));
            }
            return;
        }
        // The data this result puts aside: the one before it, or (kept equal)
        // the new copy. Held until the listeners have the new state, then
        // retired, so that the provider's retire hook takes the last hold.
        std::shared_ptr<const T> aside = result.sharedValue() ? state.sharedValue() : nullptr;
        if (result.hasError())
            state = result.keepingValueOf(state);
        else if constexpr (std::equality_comparable<T>)
            state = m_def.keepEqualValue ? result.keepingEqualValueOf(state) : std::move(result);
        else
            state = std::move(result);
        if (aside == state.sharedValue())
            aside = result.sharedValue();  // the equal new copy goes
        if (aside == state.sharedValue())
            aside.reset();
        result = AsyncValue<T>();
        const auto retire = m_def.retire;  // the node may be dropped by a listener
        auto keep = settle;
        if (building) {
            // Finished without waiting: the build itself reports the value.
            Q_EMIT keep->settled();
        } else {  // the signal outlives a node dropped by a listener
            container.valueChanged(*this);
            Q_EMIT keep->settled();
        }
        if (aside && retire)
            retire(std::move(aside));
    }

    const FutureDef<T>& m_def;
};
}  // namespace detail

template <class T>
class FutureProvider {
public:
    using Value = AsyncValue<T>;
    using Data = T;
    using Def = detail::FutureDef<T>;

    FutureProvider(std::function<QCoro::Task<T>(Ref)> create, QString name = {})
        : m_def(std::make_shared<Def>([c = std::move(create)](Ref ref, const detail::ArgBase*) { return c(std::move(ref)); }, std::move(name)))
    {
    }
    FutureProvider(std::shared_ptr<Def> def, std::shared_ptr<const detail::ArgBase> arg) : m_def(std::move(def)), m_arg(std::move(arg)) {}

    FutureProvider autoDispose() const
    {
        m_def->autoDispose = true;
        return *this;
    }
    // A reload that brings data equal to the data before keeps the data
    // object of before (for large values that screens index once).
    FutureProvider keepEqualValue() const
        requires std::equality_comparable<T>
    {
        m_def->keepEqualValue = true;
        return *this;
    }
    // Data that a new result puts aside (the data before it, an equal new
    // copy that keepEqualValue() drops, or the data of a load that a newer
    // one superseded) goes to `retire` once the listeners have the new
    // state, which may take it elsewhere to be freed (large records: to the
    // thread that read them, off the UI thread).
    FutureProvider retireWith(std::function<void(std::shared_ptr<const T>)> retire) const
    {
        m_def->retire = std::move(retire);
        return *this;
    }
    detail::Key key() const { return {m_def.get(), m_arg}; }
    const Def* def() const { return m_def.get(); }

    Override overrideWith(std::function<QCoro::Task<T>(Ref)> create) const
    {
        auto d = std::make_shared<Def>([c = std::move(create)](Ref ref, const detail::ArgBase*) { return c(std::move(ref)); }, m_def->name);
        d->autoDispose = m_def->autoDispose;
        d->keepEqualValue = m_def->keepEqualValue;
        d->retire = m_def->retire;
        return {m_def.get(), d};
    }
    Override overrideWithValue(T value) const
    {
        return overrideWith([value](Ref) -> QCoro::Task<T> { co_return value; });
    }

    static std::shared_ptr<detail::Node> makeNode(ProviderContainer& c, const Def& def, const detail::Key& key)
    {
        return std::make_shared<detail::FutureNode<T>>(c, key, def);
    }
    static const AsyncValue<T>& valueOf(detail::Node& n) { return static_cast<detail::FutureNode<T>&>(n).state; }

private:
    std::shared_ptr<Def> m_def;
    std::shared_ptr<const detail::ArgBase> m_arg;
};

template <class T>
QCoro::Task<T> ProviderContainer::future(FutureProvider<T> provider)
{
    co_return *(co_await futureShared(std::move(provider)));
}

template <class T>
QCoro::Task<std::shared_ptr<const T>> ProviderContainer::futureShared(FutureProvider<T> provider)
{
    // A hidden listener keeps an autoDispose provider alive while we wait.
    std::weak_ptr<detail::Node> weak = nodeFor(provider);
    auto hold = std::make_shared<detail::Listener>();
    hold->onChange = [] {};
    weak.lock()->listeners.push_back(hold);
    struct Release {
        std::weak_ptr<detail::Node> node;
        const detail::Listener* listener;
        ~Release()
        {
            if (auto n = node.lock())
                n->container.removeListener(*n, listener);
        }
    } release{weak, hold.get()};

    for (;;) {
        auto node = weak.lock();
        if (!node || node->removed)
            throw ProviderError("provider dropped while waiting for it");
        ensureBuilt(*node);
        auto& typed = static_cast<detail::FutureNode<T>&>(*node);
        if (!typed.state.isLoading()) {
            if (typed.state.hasError())
                std::rethrow_exception(typed.state.error());
            co_return typed.state.sharedValue();
        }
        std::shared_ptr<detail::SettleSignal> signal = typed.settle;
        node.reset();
        co_await qCoro(signal.get(), &detail::SettleSignal::settled);
    }
}

// ---------------------------------------------------------------------------
// Families: `family(arg)` gives the member provider for that argument.

template <class Handle, class Arg>
class Family {
public:
    using Def = typename Handle::Def;

    Family(std::shared_ptr<Def> def, int) : m_def(std::move(def)) {}

    Handle operator()(Arg arg) const
    {
        return Handle(m_def, std::make_shared<const detail::ArgOf<Arg>>(std::move(arg)));
    }
    Family autoDispose() const
    {
        m_def->autoDispose = true;
        return *this;
    }
    const Def* def() const { return m_def.get(); }

protected:
    std::shared_ptr<Def> m_def;
};

template <class T, class Arg>
class ProviderFamily : public Family<Provider<T>, Arg> {
public:
    using Base = Family<Provider<T>, Arg>;
    ProviderFamily(std::function<T(Ref&, const Arg&)> create, QString name = {})
        : Base(std::make_shared<typename Base::Def>(wrap(std::move(create)), std::move(name)), 0)
    {
    }
    ProviderFamily autoDispose() const
    {
        Base::autoDispose();
        return *this;
    }
    Override overrideWith(std::function<T(Ref&, const Arg&)> create) const
    {
        auto d = std::make_shared<typename Base::Def>(wrap(std::move(create)), this->m_def->name);
        d->autoDispose = this->m_def->autoDispose;
        return {this->m_def.get(), d};
    }

private:
    static auto wrap(std::function<T(Ref&, const Arg&)> c)
    {
        return [c = std::move(c)](Ref& ref, const detail::ArgBase* a) {
            return c(ref, static_cast<const detail::ArgOf<Arg>*>(a)->value);
        };
    }
};

template <class T, class Arg>
class StateProviderFamily : public Family<StateProvider<T>, Arg> {
public:
    using Base = Family<StateProvider<T>, Arg>;
    StateProviderFamily(std::function<T(Ref&, const Arg&)> create, QString name = {})
        : Base(std::make_shared<typename Base::Def>(
                   [c = std::move(create)](Ref& ref, const detail::ArgBase* a) {
                       return c(ref, static_cast<const detail::ArgOf<Arg>*>(a)->value);
                   },
                   std::move(name)),
               0)
    {
    }
    StateProviderFamily autoDispose() const
    {
        Base::autoDispose();
        return *this;
    }
};

template <class N, class Arg>
class StateNotifierProviderFamily : public Family<StateNotifierProvider<N>, Arg> {
public:
    using Base = Family<StateNotifierProvider<N>, Arg>;
    StateNotifierProviderFamily(std::function<std::shared_ptr<N>(Ref&, const Arg&)> create, QString name = {})
        : Base(std::make_shared<typename Base::Def>(wrap(std::move(create)), std::move(name)), 0)
    {
    }
    StateNotifierProviderFamily autoDispose() const
    {
        Base::autoDispose();
        return *this;
    }
    Override overrideWith(std::function<std::shared_ptr<N>(Ref&, const Arg&)> create) const
    {
        auto d = std::make_shared<typename Base::Def>(wrap(std::move(create)), this->m_def->name);
        d->autoDispose = this->m_def->autoDispose;
        return {this->m_def.get(), d};
    }

private:
    static auto wrap(std::function<std::shared_ptr<N>(Ref&, const Arg&)> c)
    {
        return [c = std::move(c)](Ref& ref, const detail::ArgBase* a) {
            return c(ref, static_cast<const detail::ArgOf<Arg>*>(a)->value);
        };
    }
};

template <class T, class Arg>
class FutureProviderFamily : public Family<FutureProvider<T>, Arg> {
public:
    using Base = Family<FutureProvider<T>, Arg>;
    FutureProviderFamily(std::function<QCoro::Task<T>(Ref, Arg)> create, QString name = {})
        : Base(std::make_shared<typename Base::Def>(wrap(std::move(create)), std::move(name)), 0)
    {
    }
    FutureProviderFamily autoDispose() const
    {
        Base::autoDispose();
        return *this;
    }
    // As FutureProvider::retireWith, for every member of the family.
    FutureProviderFamily retireWith(std::function<void(std::shared_ptr<const T>)> retire) const
    {
        this->m_def->retire = std::move(retire);
        return *this;
    }
    Override overrideWith(std::function<QCoro::Task<T>(Ref, Arg)> create) const
    {
        auto d = std::make_shared<typename Base::Def>(wrap(std::move(create)), this->m_def->name);
        d->autoDispose = this->m_def->autoDispose;
        d->retire = this->m_def->retire;
        return {this->m_def.get(), d};
    }

private:
    // The argument is passed by value: the coroutine keeps its own copy.
    static auto wrap(std::function<QCoro::Task<T>(Ref, Arg)> c)
    {
        return [c = std::move(c)](Ref ref, const detail::ArgBase* a) {
            return c(std::move(ref), static_cast<const detail::ArgOf<Arg>*>(a)->value);
        };
    }
};

// The application's container.
inline ProviderContainer& container() { return ProviderContainer::current(); }

}  // namespace vpos::state
