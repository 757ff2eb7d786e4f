// The world's frame, object lifecycle, destruction and scene loading.
#include "platform/scene/world.h"

#include <algorithm>
#include <atomic>

#include <nlohmann/json.hpp>

#include "platform/scene/content_file.h"
#include "platform/scene/scene_builder.h"

namespace zirh {

// Null content is replaced by an empty Content, so later lookups need no null check. A world named
// "arena" gets the log prefix "[arena] ", and an unnamed one gets none.
World::World(std::shared_ptr<const Content> content, uint64_t seed, std::string name)
    : name_(std::move(name)), content_(content ? std::move(content) : std::make_shared<Content>()), random_(seed),
      sequences_(*this) {
  if (!name_.empty()) log_.prefix = "[" + name_ + "] ";
}

// Setting tearingDown_ first makes Instantiate return null, so a dying component cannot spawn from
// templates. Roots then go through the usual marking and destruction, and the second pass takes
// roots that are still there afterwards. Objects go before systems and services, as their
// callbacks may still use both.
World::~World() {
  tearingDown_ = true;
  sequences_.StopAll();
  for (auto& o : objects_)
    if (o && !o->transform().parent()) Destroy(o.get());
  DestroyMarked();
  for (auto& o : objects_)
    if (o && !o->transform().parent()) DestroyNow(*o);
  systems_.clear();
  instances_.clear();
  // Services go in the reverse order of their creation: later ones may use earlier ones.
  // One that is gone is no longer found by those that go after it.
  while (!serviceOrder_.empty()) {
    OwnedService last = std::move(serviceOrder_.back());
    serviceOrder_.pop_back();
    // The slot is emptied before `last` leaves scope and gives up the world's share, so a service
    // whose destructor runs then is already out of the table.
    serviceSlots_[last.slot] = nullptr;
  }
}

void World::Frame(float dt) {
  // A long stall is cut to kMaxFrameTime, which also bounds how many fixed steps the loop below
  // has to catch up on. A negative dt becomes zero, so the clock does not run backwards.
  dt = std::clamp(dt, 0.0f, FrameClock::kMaxFrameTime);
  ++clock_.frameCount_;
  clock_.deltaTime_ = dt;
  clock_.time_ += dt;

  // Systems may be added during a hook (a widget's first enabling makes the event system), so
  // each hook walks a copy of the list.
  for (WorldSystem* s : Systems()) s->BeginFrame();
  // Runs before the update hooks, because ForEachRunning skips components that are not started:
  // one that gets its first frame here can be updated in this same frame.
  RunFirstFrames();

  const float h = FrameClock::kFixedStep;
  // Runs as many whole steps as fit in the time passed and leaves the rest for later frames. If
  // the step were 0.02, a first frame of 0.05 would run two steps and leave 0.01. The small
  // tolerance keeps a step from slipping a frame through rounding.
  while (clock_.fixedTime_ + h <= clock_.time_ + 1e-7) {
    clock_.fixedTime_ += h;
    clock_.inFixedStep_ = true;
    ForEachRunning(kFixedUpdateHook, [](Component& c) { c.FixedUpdate(); });
    for (WorldSystem* s : Systems()) s->FixedStep(h);
    clock_.inFixedStep_ = false;
  }

  ForEachRunning(kUpdateHook, [](Component& c) { c.Update(); });
  // Sequences resume between the two hooks, so LateUpdate sees what they changed in this frame.
  sequences_.ResumeDue();
  ForEachRunning(kLateUpdateHook, [](Component& c) { c.LateUpdate(); });
  // Expired delays only mark their objects, so this has to come before DestroyMarked for them to
  // go in this frame.
  ProcessTimedDestroys();
  LoadPendingScene();
  DestroyMarked();
  for (WorldSystem* s : Systems()) s->EndFrame();
  // Compaction moves entries to new slots, so it waits until the frame's loops over those lists
  // are done.
  Compact();
}

void World::RunFor(double seconds, float dt) {
  // Taking 1e-7 off the end absorbs rounding: a hundred frames of 0.01 may add up to a hair less
  // than one second, and without it an extra frame would run. Only whole frames run, so the clock
  // may pass the end.
  const double end = clock_.time_ + seconds - 1e-7;
  while (clock_.time_ < end) Frame(dt);
}

template <class F> void World::ForEachRunning(FrameHook hook, F&& f) {
  // A reference, not a copy: a component destroyed during the loop has its entry set to null,
  // which the loop then sees. Entries are reached by index because additions may move the vector's
  // storage.
  const std::vector<Component*>& list = hooked_[hook];
  const size_t n = list.size();  // components added meanwhile have not started
  // Thousands of units' components and transforms lie far apart: the component a few places
  // ahead is loaded, and asked to load what its call will read, while this one runs.
  constexpr size_t kAhead = 8;
  for (size_t i = 0; i < n; ++i) {
    // Two stages: the component 16 places ahead is fetched first, so that its members are likely
    // in the cache when the line below reads it from 8 places ahead.
    if (i + 2 * kAhead < n) __builtin_prefetch(list[i + 2 * kAhead]);
    if (i + kAhead < n)
      if (const Component* next = list[i + kAhead]; next && next->prefetches_) next->Prefetch(hook);
    Component* c = list[i];
    // Checked right before the call, since an earlier component in the same pass may have disabled
    // or destroyed this one.
    if (!c || !c->started_ || c->destroyed_ || !c->enabled_ || !c->objectActive_) continue;
    f(*c);
  }
}

// Gives each waiting component its single OnFirstFrame call. Those that are inactive or disabled
// are kept for a later frame, and those already marked for destruction are dropped from the queue
// without the call.
void World::RunFirstFrames() {
  if (pendingFirstFrame_.empty()) return;
  // Only what was waiting when the frame began: objects created now start next frame. The batch
  // keeps the slots the components had in the waiting list, so destruction still finds them.
  firstFrameBatch_.swap(pendingFirstFrame_);
  // Tells DropSlots that a slot number may refer to the batch instead of the waiting list.
  inFirstFrames_ = true;
  std::vector<Component*> waiting;
  for (size_t i = 0; i < firstFrameBatch_.size(); ++i) {
    Component* c = firstFrameBatch_[i];
    if (!c) continue;  // destroyed meanwhile
    if (c->destroyed_ || c->started_ || c->object_->pendingDestroy_) {
      c->firstFrameSlot_ = Component::kNoSlot;
      continue;
    }
    if (!c->isActiveAndEnabled()) {
      waiting.push_back(c);
      continue;
    }
    c->firstFrameSlot_ = Component::kNoSlot;
    // Set before the call, so the component already counts as started while its own OnFirstFrame
    // runs.
    c->started_ = true;
    c->OnFirstFrame();
  }
  inFirstFrames_ = false;
  firstFrameBatch_.clear();
  if (waiting.empty()) return;
  // The ones still waiting go before those created during this step, as they came first.
  pendingFirstFrame_.insert(pendingFirstFrame_.begin(), waiting.begin(), waiting.end());
  // The insertion at the front shifted the entries, so each stored slot is rewritten. With two
  // still waiting, a component queued at slot 0 during this step moves to slot 2.
  for (size_t i = 0; i < pendingFirstFrame_.size(); ++i)
    if (pendingFirstFrame_[i]) pendingFirstFrame_[i]->firstFrameSlot_ = i;
}

// Enters the component only in the lists of hooks it overrides, so a class with just an Update
// costs nothing in the other passes. The stored index lets DropSlots clear the entry without a
// search.
void World::AddComponentSlot(Component& c) {
  const unsigned hooks = c.FrameHooks();
  c.prefetches_ = c.PrefetchesAhead();
  for (unsigned h = 0; h < kFrameHookCount; ++h) {
    if (!(hooks & (1u << h))) continue;
    c.hookSlots_[h] = hooked_[h].size();
    hooked_[h].push_back(&c);
  }
}

void World::QueueFirstFrame(Component& c) {
  c.firstFrameSlot_ = pendingFirstFrame_.size();
  pendingFirstFrame_.push_back(&c);
}

// Clears entries to null instead of erasing them, because a loop may be walking the list and the
// other components' stored slots must stay right. Has to run before the component is deleted, or
// the lists would keep a dangling pointer.
void World::DropSlots(Component& c) {
  if (c.firstFrameSlot_ != Component::kNoSlot) {
    // During the first-frame step the slot may be in the running batch or, for a component
    // created meanwhile, in the new waiting list.
    auto& list = inFirstFrames_ && c.firstFrameSlot_ < firstFrameBatch_.size() && firstFrameBatch_[c.firstFrameSlot_] == &c
                     ? firstFrameBatch_
                     : pendingFirstFrame_;
    if (c.firstFrameSlot_ < list.size() && list[c.firstFrameSlot_] == &c) list[c.firstFrameSlot_] = nullptr;
    c.firstFrameSlot_ = Component::kNoSlot;
  }
  for (unsigned h = 0; h < kFrameHookCount; ++h) {
    if (c.hookSlots_[h] == Component::kNoSlot) continue;
    hooked_[h][c.hookSlots_[h]] = nullptr;
    c.hookSlots_[h] = Component::kNoSlot;
    // Only hook entries are counted here; Compact weighs this count, together with emptied object
    // slots, against the size of those lists.
    ++deadSlots_;
  }
}

// The object gets its slot and serial but takes part in nothing yet; StartLifecycle makes it live.
GameObject& World::NewObject(std::string name) {
  auto o = std::make_unique<GameObject>(*this, std::move(name));
  GameObject& ref = *o;
  ref.serial_ = nextSerial_++;
  ref.worldSlot_ = objects_.size();
  objects_.push_back(std::move(o));
  return ref;
}

GameObject& World::CreateObject(std::string name, Transform* parent) {
  GameObject& o = NewObject(std::move(name));
  // The parent is set before the lifecycle starts, so whether the object is active already depends
  // on its place in the tree.
  if (parent) o.transform().SetParent(parent, false);
  GameObject* list[] = {&o};
  StartLifecycle(list, false);
  return o;
}

GameObject* World::Instantiate(std::string_view templateName, const SpawnParams& params) {
  if (tearingDown_) return nullptr;
  const ContentFile* file = content_->FindTemplate(templateName);
  if (!file) {
    log_.Error("cannot instantiate '{}': no such template in the content", templateName);
    return nullptr;
  }
  SceneBuilder builder(*this);
  GameObject* root = nullptr;
  try {
    root = &builder.BuildTemplate(*file, params.parent);
    // References are resolved after the whole template is built, so a field may point to an object
    // that comes later in the file.
    builder.ResolveReferences();
  } catch (const DataError& e) {
    // The half-built objects are given up before returning, and none of them has had a lifecycle
    // callback by then.
    builder.Abandon();
    log_.Error("cannot instantiate '{}': {}", templateName, e.what());
    return nullptr;
  }
  root->transform().SetPositionAndRotation(params.position, params.rotation);
  // The caller's hook sees the object placed and its references resolved, but runs before any
  // OnCreate, so values set here are visible there.
  if (params.beforeCreate) params.beforeCreate(*root);
  StartLifecycle(builder.built(), false);
  return root;
}

// Works in passes over the whole group: systems are told, then all objects become live and get
// their slots, and only then do callbacks start. An OnCreate may thus reach any other object of
// the group, though that one may not have had its own OnCreate yet.
void World::StartLifecycle(std::span<GameObject* const> objects, bool fromScene) {
  for (WorldSystem* s : Systems()) s->OnObjectsBuilt(objects, fromScene);
  for (GameObject* o : objects) {
    o->live_ = true;
    for (auto& c : o->components_) AddComponentSlot(*c);
  }
  for (GameObject* o : objects)
    if (!o->pendingDestroy_ && o->activeInHierarchy()) Awaken(*o);
}

// Safe to repeat on the same object: created_ and enabledCalled_ let each component through once,
// so a second call reaches just the components that still lack a callback.
void World::Awaken(GameObject& o) {
  // Walks by index, because OnCreate or OnEnable may add components and so move the vector's
  // storage.
  for (size_t i = 0; i < o.components_.size(); ++i) {
    Component* c = o.components_[i].get();
    if (c->destroyed_) continue;
    if (!c->created_) {
      c->created_ = true;
      QueueFirstFrame(*c);
      c->OnCreate();
    }
    // Activity is asked again here, since OnCreate may have switched off the component or its
    // object.
    if (c->enabled_ && !c->enabledCalled_ && o.activeInHierarchy()) {
      c->enabledCalled_ = true;
      c->OnEnable();
    }
  }
}

void World::Deactivate(GameObject& o) {
  for (auto& c : o.components_)
    if (c->enabledCalled_) {
      // Cleared before the call, so OnDisable is not sent twice if the callback itself leads back
      // here.
      c->enabledCalled_ = false;
      c->OnDisable();
    }
  for (Transform* child : o.transform().children()) Deactivate(child->gameObject());
}

void World::OnActiveChanged(GameObject& o) {
  if (!o.live_) return;
  if (o.activeInHierarchy()) {
    // Pre-order over the now active part of the tree.
    std::vector<GameObject*> stack{&o};
    while (!stack.empty()) {
      GameObject* at = stack.back();
      stack.pop_back();
      Awaken(*at);
      auto& kids = at->transform().children();
      // Children are pushed in reverse so that the first is popped first. A child that is itself
      // switched off is skipped with its whole subtree.
      for (auto it = kids.rbegin(); it != kids.rend(); ++it)
        if ((*it)->gameObject().activeSelf_) stack.push_back(&(*it)->gameObject());
    }
  } else {
    Deactivate(o);
  }
}

void World::OnComponentAdded(Component& c) {
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->OnComponentAdded(c);
  // On an object still being built, the slots and callbacks are left to StartLifecycle; adding
  // them here too would enter the component twice.
  if (!c.object_->live_) return;
  AddComponentSlot(c);
  if (c.object_->activeInHierarchy()) Awaken(*c.object_);
}

void World::OnEnabledChanged(Component& c) {
  // Before OnCreate, or while the object is inactive, the flag change alone is enough: Awaken
  // reads enabled_ when the time comes.
  if (!c.object_->live_ || !c.created_ || !c.object_->activeInHierarchy()) return;
  if (c.enabled_ && !c.enabledCalled_) {
    c.enabledCalled_ = true;
    c.OnEnable();
  } else if (!c.enabled_ && c.enabledCalled_) {
    c.enabledCalled_ = false;
    c.OnDisable();
  }
}

// Without a delay the object is marked at once but stays in memory until DestroyMarked, so
// pointers held by running code remain usable for the rest of the step. A delayed request marks
// nothing yet and holds a Ref, so an object that goes earlier is simply skipped.
void World::Destroy(GameObject* object, float delay) {
  if (!object || object->destroyed()) return;
  if (delay > 0) {
    timedDestroys_.push_back({clock_.time() + delay, nextTimedOrder_++, Ref<GameObject>(object)});
    std::push_heap(timedDestroys_.begin(), timedDestroys_.end(), LaterDestroy);
    return;
  }
  if (object->pendingDestroy_) return;
  std::vector<GameObject*> stack{object};
  while (!stack.empty()) {
    GameObject* at = stack.back();
    stack.pop_back();
    at->pendingDestroy_ = true;
    for (Transform* c : at->transform().children()) stack.push_back(&c->gameObject());
  }
  // Only the top of the subtree is queued, as DestroyNow collects the children itself.
  pendingDestroy_.push_back(object);
}

// The standard heap functions keep the greatest element in front, so comparing by "later" puts the
// earliest deadline there. Equal times fall back to the order of the requests.
bool World::LaterDestroy(const TimedDestroy& a, const TimedDestroy& b) {
  return a.at != b.at ? a.at > b.at : a.order > b.order;
}

void World::ProcessTimedDestroys() {
  if (timedDestroys_.empty() || timedDestroys_.front().at > clock_.time()) return;
  const double now = clock_.time();
  std::vector<TimedDestroy> due;
  while (!timedDestroys_.empty() && timedDestroys_.front().at <= now) {
    std::pop_heap(timedDestroys_.begin(), timedDestroys_.end(), LaterDestroy);
    due.push_back(std::move(timedDestroys_.back()));
    timedDestroys_.pop_back();
  }
  // Objects due in the same frame go in the order they were requested, not by deadline: a first
  // request for 2.0 s precedes a second one for 1.5 s if one frame passes both.
  std::sort(due.begin(), due.end(), [](const TimedDestroy& a, const TimedDestroy& b) { return a.order < b.order; });
  for (auto& d : due)
    if (d.object) Destroy(d.object.get());
}

void World::DestroyMarked() {
  // Repeats because an OnDisable or OnDestroy may mark further objects.
  while (!pendingDestroy_.empty()) {
    // Refs, not pointers: a child and its parent may both be queued, and destroying the parent
    // first deletes the child too.
    std::vector<Ref<GameObject>> batch;
    for (GameObject* o : pendingDestroy_) batch.emplace_back(o);
    pendingDestroy_.clear();
    for (auto& r : batch)
      if (GameObject* o = r.get()) DestroyNow(*o);
  }
}

// Destruction goes in stages over the whole tree: component callbacks, then systems, then clearing
// tokens and slots, and last the memory. Callbacks can therefore still reach other objects of the
// tree, whose memory is intact.
void World::DestroyNow(GameObject& root) {
  std::vector<GameObject*> tree;  // pre-order
  std::vector<GameObject*> stack{&root};
  while (!stack.empty()) {
    GameObject* at = stack.back();
    stack.pop_back();
    tree.push_back(at);
    at->pendingDestroy_ = true;
    auto& kids = at->transform().children();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(&(*it)->gameObject());
  }
  for (GameObject* o : tree) {
    for (auto& c : o->components_) {
      if (c->destroyed_) continue;
      if (c->enabledCalled_) {
        c->enabledCalled_ = false;
        c->OnDisable();
      }
      // A component that never had OnCreate gets no OnDestroy either, so the two stay paired.
      if (c->created_) c->OnDestroy();
      c->destroyed_ = true;
      sequences_.StopOwnedBy(*c);
    }
  }
  for (GameObject* o : tree)
    if (o->live_)
      for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->OnObjectDestroyed(*o);
  for (GameObject* o : tree) {
    // Marks the object as gone for holders of its token before any memory is freed.
    o->token_->alive = false;
    for (auto& c : o->components_) DropSlots(*c);
  }
  if (root.transform().parent()) {
    // Detach without a parent-change notification: the tree is going away.
    auto& siblings = root.transform().parent()->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), &root.transform()), siblings.end());
    root.transform().parent_ = nullptr;
  }
  // Children are deleted before their parents.
  for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
    GameObject* o = *it;
    o->transform().children_.clear();
    o->transform().parent_ = nullptr;
    const size_t slot = o->worldSlot_;
    if (slot < objects_.size() && objects_[slot].get() == o) {
      // The slot is left empty, not erased, so the worldSlot_ of other objects stays valid until
      // Compact renumbers them.
      objects_[slot].reset();
      ++deadSlots_;
    }
  }
}

// Objects that never became live get no OnDestroy and no system is told, as DestroyNow tests
// created_ and live_.
void World::DiscardUnstarted(GameObject& root) { DestroyNow(root); }

void World::Compact() {
  size_t slots = objects_.size();
  for (auto& list : hooked_) slots += list.size();
  // A quarter of the lists dead before a pass over them: the pass costs each slot O(1) overall.
  if (deadSlots_ < 64 || deadSlots_ * 4 < slots) return;
  for (unsigned h = 0; h < kFrameHookCount; ++h) {
    std::erase(hooked_[h], nullptr);
    for (size_t i = 0; i < hooked_[h].size(); ++i) hooked_[h][i]->hookSlots_[h] = i;
  }
  std::erase_if(objects_, [](auto& p) { return !p; });
  for (size_t i = 0; i < objects_.size(); ++i) objects_[i]->worldSlot_ = i;
  deadSlots_ = 0;
}

void World::DontDestroyOnLoad(GameObject& object) {
  // The mark goes on the root, because LoadSceneNow looks only at roots; the whole tree is kept
  // with it.
  GameObject& root = object.transform().root()->gameObject();
  root.keepAcrossScenes_ = true;
}

// A plain name matches an active object at any depth, in slot order. For "A/B/C" the object "A"
// must be a root, and "B/C" is looked up below its transform.
GameObject* World::Find(std::string_view path) const {
  size_t slash = path.find('/');
  std::string_view first = path.substr(0, slash);
  for (auto& o : objects_) {
    if (!o || o->pendingDestroy_ || !o->live_ || o->name != first) continue;
    if (slash == std::string_view::npos) {
      if (o->activeInHierarchy()) return o.get();
      continue;
    }
    if (o->transform().parent()) continue;
    if (Transform* t = o->transform().Find(path.substr(slash + 1)))
      if (t->gameObject().activeInHierarchy() && !t->gameObject().pendingDestroy_) return &t->gameObject();
  }
  return nullptr;
}

std::vector<GameObject*> World::RootObjects() const {
  std::vector<GameObject*> out;
  for (auto& o : objects_)
    if (o && o->live_ && !o->transform().parent() && !o->pendingDestroy_) out.push_back(o.get());
  return out;
}

size_t World::objectCount() const {
  size_t n = 0;
  for (auto& o : objects_) n += o && o->live_ && !o->pendingDestroy_;
  return n;
}

// Only records the request, so the caller's scene stays intact until the end of the frame. Of
// several requests before the load, the last name wins.
void World::LoadScene(std::string name) {
  pendingScene_ = std::move(name);
  sceneRequested_ = true;
}

void World::LoadPendingScene() {
  if (!sceneRequested_) return;
  sceneRequested_ = false;
  try {
    LoadSceneNow(pendingScene_);
  } catch (const DataError& e) {
    log_.Error("cannot load scene '{}': {}", pendingScene_, e.what());
  }
}

void World::LoadSceneNow(const std::string& name) {
  const ContentFile* file = content_->FindScene(name);
  // Checked before anything is destroyed, so an unknown name leaves the current scene standing.
  if (!file) throw DataError("no scene named '" + name + "' in the content");
  for (GameObject* root : RootObjects())
    if (!root->keepAcrossScenes_) Destroy(root);
  // The old objects are gone, callbacks included, before the first new one is built, so the two
  // scenes do not overlap.
  DestroyMarked();
  SceneBuilder builder(*this);
  try {
    builder.BuildScene(*file);
    builder.ResolveReferences();
  } catch (const DataError&) {
    builder.Abandon();
    throw;
  }
  activeScene_ = name;
  Trace({{"event", "scene"}, {"name", name}});
  StartLifecycle(builder.built(), true);
  sceneLoaded.Invoke(name);
}

// Gives null both when nothing was set for the type and when the instance has been destroyed,
// because the table holds a Ref.
Component* World::FindInstance(std::type_index type) const {
  auto it = instances_.find(type);
  return it == instances_.end() ? nullptr : it->second.get();
}

void World::SetInstanceOf(std::type_index type, Component* instance) { instances_[type] = Ref<Component>(instance); }

size_t World::NewServiceSlot() {
  // One counter serves all worlds, so a slot number means the same in each; being atomic, it can
  // be asked from several threads.
  static std::atomic<size_t> next{0};
  return next++;
}

void World::AddService(size_t slot, std::shared_ptr<void> service) {
  // Slot numbers are shared across worlds, so one may lie past this table's end: slot 5 in a table
  // of two grows it to six, with 2 to 4 null.
  if (slot >= serviceSlots_.size()) serviceSlots_.resize(slot + 1, nullptr);
  serviceSlots_[slot] = service.get();
  serviceOrder_.push_back({slot, std::move(service)});
}

void World::AddSystem(WorldSystem* system) {
  systems_.push_back(system);
  // The stable sort keeps systems of equal order in the sequence they were added.
  std::stable_sort(systems_.begin(), systems_.end(), [](WorldSystem* a, WorldSystem* b) { return a->order() < b->order(); });
}

void World::Trace(nlohmann::json event) const {
  if (!traceSink) return;
  // Rounds to whole milliseconds, so 1.23456 is written as 1.235.
  event["t"] = std::round(clock_.time() * 1000.0) / 1000.0;
  traceSink(event);
}

}  // namespace zirh
