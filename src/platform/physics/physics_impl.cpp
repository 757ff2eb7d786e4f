// The Box2D side of the physics: bodies and fixtures kept in step with the scene, the step, and the
// contacts recorded inside it and dispatched after it.
#include "platform/physics/physics_impl.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/collision_2d.h"
#include "platform/scene/data_error.h"
#include "platform/scene/game_object.h"
#include "platform/scene/world.h"

namespace zirh::detail {

namespace {

constexpr int32 kVelocityIterations = 8;
constexpr int32 kPositionIterations = 3;
constexpr float kMinMass = 1e-4f;
// Geometry recomputed from transforms differs by rounding only: not worth refitting a fixture for.
constexpr float kGeometryTolerance = 1e-5f;

bool Near(const b2Vec2& a, const b2Vec2& b) { return std::fabs(a.x - b.x) <= kGeometryTolerance && std::fabs(a.y - b.y) <= kGeometryTolerance; }

b2BodyType ToB2(RigidbodyType2D t) {
  switch (t) {
    case RigidbodyType2D::Dynamic: return b2_dynamicBody;
    case RigidbodyType2D::Kinematic: return b2_kinematicBody;
    case RigidbodyType2D::Static: return b2_staticBody;
  }
  return b2_dynamicBody;
}

Rigidbody2D* NearestRigidbody(const Collider2D& c) { return c.gameObject().GetComponentInParent<Rigidbody2D>(); }

// Every component of the collider's object and, when the collider rides a parent's body, of that
// body's object. Components added by a handler are not called this time.
template <class F> void Notify(Collider2D& self, F&& f) {
  auto callAll = [&](GameObject& o) {
    const size_t n = o.components().size();
    for (size_t i = 0; i < n && i < o.components().size(); ++i) f(*o.components()[i]);
  };
  GameObject& own = self.gameObject();
  callAll(own);
  // A collider detached since (an exit after disabling) still tells the body it belonged to.
  Rigidbody2D* rb = self.simulated() ? self.attachedRigidbody() : NearestRigidbody(self);
  if (rb && &rb->gameObject() != &own) callAll(rb->gameObject());
}

}  // namespace

PhysicsImpl::PhysicsImpl(World& w) : world(w), b2(b2Vec2(0, 0)) {
  b2.SetContactListener(this);
  b2.SetContactFilter(this);
  // Bodies at rest sleep: Box2D then skips them in the solver and the contact updates. What Box2D
  // would miss about a sleeper (a pair changed by a teleport, a static collider built, moved or
  // resized over it) wakes the bodies concerned where it happens: see WakeAround.
  b2.SetAllowSleeping(true);
  try {
    settings = PhysicsSettings::FromContent(world.content());
  } catch (const DataError& e) {
    world.log().Error("physics settings ignored, every layer collides and queries report triggers: {}", e.what());
  }
}

// The world's objects, and with them every body and collider, are gone before its services.
PhysicsImpl::~PhysicsImpl() = default;

// ---- bodies ----

BodySlot& PhysicsImpl::EnsureBody(Rigidbody2D& rb) {
  if (rb.slot_) return *rb.slot_;
  Transform& t = rb.transform();
  b2BodyDef def;
  def.type = ToB2(rb.bodyType);
  def.position = ToB2(t.position().xy());
  def.angle = t.rotation() * kDeg2Rad;
  def.enabled = rb.isActiveAndEnabled();
  auto slot = std::make_unique<BodySlot>();
  BodySlot& s = *slot;
  s.rigidbody = &rb;
  s.object = &rb.gameObject();
  def.userData.pointer = reinterpret_cast<uintptr_t>(&s);
  s.body = b2.CreateBody(&def);
  s.type = rb.bodyType;
  s.mass = -1;  // forces the first application of every setting
  s.linearDrag = s.angularDrag = -1;
  s.fixedRotation = !rb.fixedRotation;
  s.bullet = !rb.bullet;
  rb.slot_ = &s;
  AddBodyState(std::move(slot), t, def, BodyState::kRigidbody);
  ApplySettings(s);
  // Colliders below that sat on a static body of their own, or on a farther body, join this one.
  for (Collider2D* c : rb.gameObject().GetComponentsInChildren<Collider2D>())
    if (c->slot_ && c->slot_->fixture && c->slot_->body != &s && NearestRigidbody(*c) == &rb) MoveCollider(*c->slot_, s);
  return s;
}

BodySlot& PhysicsImpl::CreateLoneBody(Collider2D& c) {
  Transform& t = c.transform();
  b2BodyDef def;
  def.type = b2_staticBody;
  def.position = ToB2(t.position().xy());
  def.angle = t.rotation() * kDeg2Rad;
  auto slot = std::make_unique<BodySlot>();
  BodySlot& s = *slot;
  s.object = &c.gameObject();
  def.userData.pointer = reinterpret_cast<uintptr_t>(&s);
  s.body = b2.CreateBody(&def);
  AddBodyState(std::move(slot), t, def, 0);
  return s;
}

void PhysicsImpl::AddBodyState(std::unique_ptr<BodySlot> slot, const Transform& t, const b2BodyDef& def, uint8_t flags) {
  BodyState state;
  state.slot = slot.get();
  state.body = slot->body;
  state.object = slot->object;
  state.syncedVersion = t.version();
  state.writtenPosition = def.position;
  state.writtenAngle = def.angle;
  state.flags = flags | (t.parent() ? BodyState::kRiding : 0);
  slot->index = bodies_.size();
  bodies_.push_back(std::move(slot));
  states_.push_back(state);
}

void PhysicsImpl::EnableBody(Rigidbody2D& rb, bool enabled) {
  if (!enabled && !rb.slot_) return;
  BodySlot& s = EnsureBody(rb);
  if (s.body->IsEnabled() == enabled) return;
  s.body->SetEnabled(enabled);
  if (!enabled) return;
  states_[s.index].syncedVersion = ~s.object->transform().version();  // moved while away: push at the next sync
  WakeAround(s);
}

void PhysicsImpl::DestroyBody(Rigidbody2D& rb) {
  if (!rb.slot_) return;
  BodySlot& s = *rb.slot_;
  std::vector<Collider2D*> orphans;
  for (ColliderSlot* c : s.colliders) orphans.push_back(c->collider);
  for (Collider2D* c : orphans) DetachCollider(*c);
  rb.slot_ = nullptr;
  DestroyBodySlot(s);
  // A collider that outlives its body finds the next one up, or a static body of its own.
  for (Collider2D* c : orphans)
    if (c->isActiveAndEnabled() && !c->gameObject().pendingDestroy()) AttachCollider(*c);
}

void PhysicsImpl::DestroyBodySlot(BodySlot& s) {
  b2.DestroyBody(s.body);
  states_[s.index].slot = nullptr;
  bodies_[s.index].reset();
  ++deadBodies_;
}

void PhysicsImpl::Teleport(BodySlot& s, const b2Vec2& position, float angle) {
  s.body->SetTransform(position, angle);
  Transform& t = s.object->transform();
  const Vec2 p = FromB2(position);
  t.SetPositionAndRotation({p.x, p.y, t.position().z}, angle * kRad2Deg);
  BodyState& state = states_[s.index];
  state.writtenPosition = position;
  state.writtenAngle = angle;
  state.syncedVersion = t.version();
  WakeAround(s);
}

void PhysicsImpl::MoveTo(BodySlot& s, const b2Vec2* position, const float* angle) {
  if (position) {
    s.movePosition = true;
    s.moveTarget = *position;
  }
  if (angle) {
    s.moveRotation = true;
    s.moveAngle = *angle;
  }
  states_[s.index].flags |= BodyState::kMoving;
}

namespace {
// Wakes the bodies of every fixture whose box overlaps the query box.
struct WakeQuery : b2QueryCallback {
  bool ReportFixture(b2Fixture* f) override {
    f->GetBody()->SetAwake(true);  // a static body ignores it
    return true;
  }
};
}  // namespace

void PhysicsImpl::WakeAround(BodySlot& s) {
  b2Body& b = *s.body;
  if (b.GetType() != b2_staticBody) {
    b.SetAwake(true);  // an awake side is enough for Box2D to update every pair of the body
    return;
  }
  if (!b.IsEnabled()) return;
  // A static body never counts as awake: the other sides of its pairs must be, both of the pairs
  // it has and of those its fixtures' boxes will make at the next step.
  for (b2ContactEdge* e = b.GetContactList(); e; e = e->next) e->other->SetAwake(true);
  WakeQuery q;
  for (const ColliderSlot* c : s.colliders)
    if (c->fixture) b2.QueryAABB(&q, c->fixture->GetAABB(0));
}

void PhysicsImpl::ApplyMass(BodySlot& s) {
  if (!s.rigidbody || s.body->GetType() != b2_dynamicBody) return;
  s.body->ResetMassData();
  b2MassData md;
  s.body->GetMassData(&md);
  // The solid colliders have density 1: scale so the total is the set mass, keeping their spread.
  // A body with none (triggers only) gets the mass at its origin and turns only when told to.
  const float mass = std::max(s.rigidbody->mass.value(), kMinMass);
  const float scale = md.mass > 0 ? mass / md.mass : 0;
  md.I = md.mass > 0 ? md.I * scale : 0;
  md.mass = mass;
  s.body->SetMassData(&md);
}

void PhysicsImpl::ApplySettings(BodySlot& s) {
  Rigidbody2D& rb = *s.rigidbody;
  b2Body& b = *s.body;
  states_[s.index].flags &= ~BodyState::kSettingsChanged;
  bool massChanged = false;
  if (rb.bodyType != s.type) {
    b.SetType(ToB2(rb.bodyType));
    s.type = rb.bodyType;
    massChanged = true;
  }
  if (rb.mass != s.mass) {
    if (!(rb.mass > 0))
      world.log().Warning("Rigidbody2D on '{}': mass {} must be above 0; using {}", s.object->name, rb.mass.value(), kMinMass);
    s.mass = rb.mass;
    massChanged = true;
  }
  if (rb.linearDrag != s.linearDrag) {
    b.SetLinearDamping(std::max(rb.linearDrag.value(), 0.0f));
    s.linearDrag = rb.linearDrag;
  }
  if (rb.angularDrag != s.angularDrag) {
    b.SetAngularDamping(std::max(rb.angularDrag.value(), 0.0f));
    s.angularDrag = rb.angularDrag;
  }
  if (rb.fixedRotation != s.fixedRotation) {
    b.SetFixedRotation(rb.fixedRotation);
    s.fixedRotation = rb.fixedRotation;
    massChanged = true;
  }
  if (rb.bullet != s.bullet) {
    b.SetBullet(rb.bullet);
    s.bullet = rb.bullet;
    BodyState& state = states_[s.index];
    state.flags = s.bullet ? state.flags | BodyState::kBullet : state.flags & ~BodyState::kBullet;
  }
  if (massChanged) ApplyMass(s);
}

// ---- colliders ----

void PhysicsImpl::AttachCollider(Collider2D& c) {
  if (c.slot_ || c.gameObject().pendingDestroy()) return;
  // The body first: creating it gathers the colliders below that are already attached.
  Rigidbody2D* rb = NearestRigidbody(c);
  BodySlot& body = rb ? EnsureBody(*rb) : CreateLoneBody(c);
  auto slot = std::make_unique<ColliderSlot>();
  ColliderSlot& s = *slot;
  s.collider = &c;
  s.body = &body;
  c.slot_ = &s;
  s.index = colliders_.size();
  colliders_.push_back(std::move(slot));
  BuildFixture(s);
}

void PhysicsImpl::DetachCollider(Collider2D& c) {
  if (!c.slot_) return;
  ColliderSlot& s = *c.slot_;
  BodySlot* body = s.body;
  DestroyFixture(s);
  ReleaseBody(body);
  std::erase(marked_, &s);
  c.slot_ = nullptr;
  colliders_[s.index].reset();
  ++deadColliders_;
}

void PhysicsImpl::ComputeGeometry(const ColliderSlot& s, b2Vec2& center, float& radius) const {
  const Collider2D& c = *s.collider;
  const Transform& ct = c.transform();
  const Transform& bt = s.body->object->transform();
  const ColliderShape shape = c.Shape();
  const Vec3 scale = ct.lossyScale();
  // Box2D bodies have no scale: the circle takes the larger of the object's x and y scale.
  radius = ToB2(std::max(shape.radius, 0.0f) * std::max(std::fabs(scale.x), std::fabs(scale.y)));
  const Vec3 world = ct.TransformPoint(Vec3(shape.center));
  center = ToB2(::zirh::Rotate(world.xy() - bt.position().xy(), -bt.rotation()));
}

void PhysicsImpl::BuildFixture(ColliderSlot& s) {
  Collider2D& c = *s.collider;
  b2CircleShape circle;
  ComputeGeometry(s, circle.m_p, circle.m_radius);
  b2FixtureDef def;
  def.shape = &circle;
  // Triggers weigh nothing: a wide sensing circle must not move the centre of mass or the inertia.
  def.density = c.isTrigger ? 0.0f : 1.0f;
  def.friction = std::max(c.friction.value(), 0.0f);
  def.restitution = std::max(c.bounciness.value(), 0.0f);
  def.isSensor = c.isTrigger;
  def.userData.pointer = reinterpret_cast<uintptr_t>(&c);
  s.fixture = s.body->body->CreateFixture(&def);
  s.body->colliders.push_back(&s);
  s.marked = false;
  s.shape = c.Shape();
  s.isTrigger = c.isTrigger;
  s.friction = c.friction;
  s.bounciness = c.bounciness;
  s.layer = c.gameObject().layer;
  WatchCollider(s);
  NoteApplied(s);
  ApplyMass(*s.body);
  WakeAround(*s.body);
}

void PhysicsImpl::DestroyFixture(ColliderSlot& s) {
  if (!s.fixture) return;
  BodySlot& b = *s.body;
  b.body->DestroyFixture(s.fixture);  // ends its contacts: exits are recorded
  s.fixture = nullptr;
  std::erase(b.colliders, &s);
  UnwatchCollider(s);
  ApplyMass(b);
}

void PhysicsImpl::ReleaseBody(BodySlot* b) {
  if (b && !b->rigidbody && b->colliders.empty()) DestroyBodySlot(*b);
}

void PhysicsImpl::MoveCollider(ColliderSlot& s, BodySlot& target) {
  BodySlot* old = s.body;
  DestroyFixture(s);
  s.body = &target;
  BuildFixture(s);
  if (old != &target) ReleaseBody(old);
}

void PhysicsImpl::WatchCollider(ColliderSlot& s) {
  BodySlot& body = *s.body;
  BodyState& state = states_[body.index];
  if (body.object == &s.collider->gameObject()) {
    ++body.ownColliders;
    state.flags |= BodyState::kOwnColliders;
    return;
  }
  ++body.belowColliders;
  state.flags |= BodyState::kBelowColliders;
  s.below = below_.size();
  below_.push_back({&s, &s.collider->gameObject(), 0, 0});
}

void PhysicsImpl::UnwatchCollider(ColliderSlot& s) {
  BodySlot& body = *s.body;
  BodyState& state = states_[body.index];
  if (s.below == ColliderSlot::kOwn) {
    if (--body.ownColliders == 0) state.flags &= ~BodyState::kOwnColliders;
    return;
  }
  if (--body.belowColliders == 0) state.flags &= ~BodyState::kBelowColliders;
  below_[s.below].slot = nullptr;
  ++deadBelow_;
  s.below = ColliderSlot::kOwn;
}

void PhysicsImpl::NoteApplied(ColliderSlot& s) {
  const GameObject& o = s.collider->gameObject();
  if (s.below != ColliderSlot::kOwn) {
    below_[s.below].seenVersion = o.transform().version();
    below_[s.below].layer = o.layer;
    return;
  }
  BodyState& state = states_[s.body->index];
  const Vec3 scale = o.transform().localScale();
  state.ownScaleX = scale.x;
  state.ownScaleY = scale.y;
  state.ownLayer = static_cast<int8_t>(o.layer);
}

void PhysicsImpl::MarkCollider(ColliderSlot& s) {
  if (s.marked) return;
  s.marked = true;
  marked_.push_back(&s);
}

bool PhysicsImpl::RootGeometryUnchanged(const ColliderSlot& s) const {
  const Collider2D& c = *s.collider;
  const Transform& t = c.gameObject().transform();
  if (s.body->object != &c.gameObject() || t.parent()) return false;
  // A root object's own circle sits at its scaled centre whatever its pose.
  const auto* circle = static_cast<const b2CircleShape*>(s.fixture->GetShape());
  const ColliderShape shape = c.Shape();
  const Vec3 scale = t.localScale();
  const b2Vec2 center = ToB2(Vec2{shape.center.x * scale.x, shape.center.y * scale.y});
  const float radius = ToB2(std::max(shape.radius, 0.0f) * std::max(std::fabs(scale.x), std::fabs(scale.y)));
  return Near(center, circle->m_p) && std::fabs(radius - circle->m_radius) <= kGeometryTolerance;
}

BodySlot& PhysicsImpl::BodyFor(ColliderSlot& s) {
  Collider2D& c = *s.collider;
  // A body on the collider's own object stays the nearest: a second one there would come after it.
  if (s.body->rigidbody && s.body->object == &c.gameObject()) return *s.body;
  // Re-parenting may have brought the collider under another body (or out from under one).
  if (Rigidbody2D* rb = NearestRigidbody(c)) return EnsureBody(*rb);
  return s.body->rigidbody ? CreateLoneBody(c) : *s.body;
}

void PhysicsImpl::RefreshCollider(ColliderSlot& s) {
  Collider2D& c = *s.collider;
  s.marked = false;
  BodySlot* target = &BodyFor(s);
  if (target != s.body || c.isTrigger != s.isTrigger) {
    // A trigger flag change rebuilds the fixture: its pairs end and start again as the new kind.
    MoveCollider(s, *target);
    return;
  }
  auto* circle = static_cast<b2CircleShape*>(s.fixture->GetShape());
  b2Vec2 center;
  float radius;
  // A turning or driving tank moves its collider's transform every step, never its geometry.
  if (RootGeometryUnchanged(s)) {
    center = circle->m_p;
    radius = circle->m_radius;
  } else {
    ComputeGeometry(s, center, radius);
  }
  if (!Near(center, circle->m_p) || std::fabs(radius - circle->m_radius) > kGeometryTolerance) {
    // Resized in place so the contacts it keeps do not end and begin again.
    circle->m_p = center;
    circle->m_radius = radius;
    b2Body* b = s.body->body;
    b->SetTransform(b->GetPosition(), b->GetAngle());  // refits its broad-phase box
    ApplyMass(*s.body);
    WakeAround(*s.body);
  }
  s.shape = c.Shape();
  if (c.friction != s.friction || c.bounciness != s.bounciness) {
    s.fixture->SetFriction(std::max(c.friction.value(), 0.0f));
    s.fixture->SetRestitution(std::max(c.bounciness.value(), 0.0f));
    for (b2ContactEdge* e = s.body->body->GetContactList(); e; e = e->next) {
      e->contact->ResetFriction();
      e->contact->ResetRestitution();
    }
    s.friction = c.friction;
    s.bounciness = c.bounciness;
  }
  if (c.gameObject().layer != s.layer) {
    s.fixture->Refilter();  // pairs the matrix now forbids end at the next step
    s.layer = c.gameObject().layer;
    WakeAround(*s.body);
  }
  NoteApplied(s);
}

void PhysicsImpl::SetLayerCollisions(const LayerCollisionMatrix& matrix) {
  if (matrix == settings.layerCollisions) return;
  settings.layerCollisions = matrix;
  for (auto& s : colliders_)
    if (s && s->fixture) s->fixture->Refilter();
  // Pairs the matrix allows now begin only where a side is awake.
  for (auto& b : bodies_)
    if (b) b->body->SetAwake(true);
}

// ---- the step ----

void PhysicsImpl::PushChanges(bool beforeStep) {
  moving_.clear();
  bullets_.clear();
  // By index: applying settings and poses creates no bodies.
  for (size_t i = 0; i < states_.size(); ++i) {
    BodyState& s = states_[i];
    if (!s.slot) continue;
    if (s.Has(BodyState::kSettingsChanged)) ApplySettings(*s.slot);
    const Transform& t = s.object->transform();
    const uint64_t v = t.version();
    if (v != s.syncedVersion) PushPose(s, t, v);
    if (s.Has(BodyState::kOwnColliders) && s.object->layer != s.ownLayer) QueueOwnColliders(*s.slot);
    if (!beforeStep) continue;
    if (s.Has(BodyState::kMoving)) moving_.push_back(s.slot);
    if (s.Has(BodyState::kBullet)) bullets_.push_back(s.slot);
  }
  for (const BelowState& c : below_)
    if (c.slot && (c.object->transform().version() != c.seenVersion || c.object->layer != c.layer)) refreshes_.push_back(c.slot);
  for (ColliderSlot* c : marked_)
    if (c->marked) refreshes_.push_back(c);  // not refreshed at once since
  marked_.clear();
  RefreshQueued();
}

void PhysicsImpl::PushPose(BodyState& s, const Transform& t, uint64_t v) {
  BodySlot& slot = *s.slot;
  // A change of parent changes the version too.
  s.flags = t.parent() ? s.flags | BodyState::kRiding : s.flags & ~BodyState::kRiding;
  const b2Vec2 pos = ToB2(t.position().xy());
  const float angle = t.rotation() * kDeg2Rad;
  if (pos != s.body->GetPosition() || angle != s.body->GetAngle()) {
    s.body->SetTransform(pos, angle);
    WakeAround(slot);
  }
  s.writtenPosition = pos;
  s.writtenAngle = angle;
  s.syncedVersion = v;
  if (s.Has(BodyState::kOwnColliders) && !OwnCirclesKept(s, t)) QueueOwnColliders(slot);
}

bool PhysicsImpl::OwnCirclesKept(const BodyState& s, const Transform& t) {
  // A lone collider's body, or a body riding a parent, may have to move: the refresh decides.
  if (!s.Has(BodyState::kRigidbody) || t.parent()) return false;
  const Vec3 scale = t.localScale();
  return scale.x == s.ownScaleX && scale.y == s.ownScaleY;
}

void PhysicsImpl::QueueOwnColliders(const BodySlot& body) {
  for (ColliderSlot* c : body.colliders)
    if (c->below == ColliderSlot::kOwn) refreshes_.push_back(c);
}

void PhysicsImpl::RefreshQueued() {
  if (refreshes_.empty()) return;
  // In creation order, once each: the order fixtures are rebuilt in is the order Box2D pairs them.
  std::sort(refreshes_.begin(), refreshes_.end(), [](const ColliderSlot* a, const ColliderSlot* b) { return a->index < b->index; });
  refreshes_.erase(std::unique(refreshes_.begin(), refreshes_.end()), refreshes_.end());
  // A refresh may create bodies and move colliders between them, never create or destroy colliders.
  for (ColliderSlot* c : refreshes_) RefreshCollider(*c);
  refreshes_.clear();
}

void PhysicsImpl::SyncTransforms() { PushChanges(false); }

void PhysicsImpl::BeginMoves(float h) {
  for (BodySlot* p : moving_) {
    BodySlot& s = *p;
    b2Body& b = *s.body;
    s.savedVelocity = b.GetLinearVelocity();
    s.savedAngularVelocity = b.GetAngularVelocity();
    if (s.movePosition) b.SetLinearVelocity((1.0f / h) * (s.moveTarget - b.GetPosition()));
    if (s.moveRotation) b.SetAngularVelocity((s.moveAngle - b.GetAngle()) / h);
  }
}

void PhysicsImpl::WriteBack() {
  for (BodyState& s : states_) {
    if (!s.slot) continue;
    if (s.Has(BodyState::kRiding)) rewritten_.push_back(&s);
    if (!s.Has(BodyState::kRigidbody)) continue;
    b2Body& b = *s.body;
    if (s.Has(BodyState::kMoving)) {
      BodySlot& slot = *s.slot;
      if (slot.movePosition) b.SetLinearVelocity(slot.savedVelocity);
      if (slot.moveRotation) b.SetAngularVelocity(slot.savedAngularVelocity);
      slot.movePosition = slot.moveRotation = false;
      s.flags &= ~BodyState::kMoving;
    }
    if (!b.IsEnabled() || b.GetType() == b2_staticBody) continue;
    const b2Vec2 pos = b.GetPosition();
    const float angle = b.GetAngle();
    if (pos == s.writtenPosition && angle == s.writtenAngle) continue;
    Transform& t = s.object->transform();
    const Vec2 at = FromB2(pos);
    t.SetPositionAndRotation({at.x, at.y, t.position().z}, angle * kRad2Deg);
    s.writtenPosition = pos;
    s.writtenAngle = angle;
    if (s.Has(BodyState::kRiding)) continue;
    // A root's version changes with its own writes only: body and transform agree now.
    s.syncedVersion = t.version();
    if (s.Has(BodyState::kBelowColliders)) rewritten_.push_back(&s);
  }
  // Only the write-backs changed transforms since the push, those written and those below them
  // (on a body of a parent's): the bodies, transforms and colliders below agree now.
  for (BodyState* s : rewritten_) {
    s->syncedVersion = s->object->transform().version();
    if (!s->Has(BodyState::kBelowColliders)) continue;
    for (ColliderSlot* c : s->slot->colliders)
      if (c->below != ColliderSlot::kOwn) below_[c->below].seenVersion = below_[c->below].object->transform().version();
  }
  rewritten_.clear();
}

void PhysicsImpl::RememberSweepStarts() {
  sweeps_.clear();
  for (BodySlot* p : bullets_) {
    BodySlot& s = *p;
    if (!s.body->IsEnabled() || s.body->GetType() == b2_staticBody) continue;
    if (std::any_of(s.colliders.begin(), s.colliders.end(), [](const ColliderSlot* c) { return c->isTrigger; }))
      sweeps_.push_back({&s, s.body->GetTransform()});
  }
}

namespace {
float DistanceToSegment(const b2Vec2& p, const b2Vec2& a, const b2Vec2& b) {
  const b2Vec2 ab = b - a;
  const float len2 = b2Dot(ab, ab);
  const float t = len2 > 0 ? std::clamp(b2Dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
  return b2Distance(p, a + t * ab);
}

// The colliders whose circles a moving circle crossed between two centres.
struct SweepQuery : b2QueryCallback {
  b2Fixture* sweeper = nullptr;
  b2Vec2 from, to;
  float radius = 0;
  b2ContactFilter* filter = nullptr;
  std::vector<b2Fixture*>* out = nullptr;
  bool ReportFixture(b2Fixture* f) override {
    if (f->GetBody() == sweeper->GetBody() || !filter->ShouldCollide(sweeper, f)) return true;
    const auto* circle = static_cast<const b2CircleShape*>(f->GetShape());
    const b2Vec2 centre = b2Mul(f->GetBody()->GetTransform(), circle->m_p);
    const float reach = radius + circle->m_radius;
    // Still overlapping where the step ended: Box2D begins that pair itself at the next step.
    if (b2Distance(centre, to) < reach) return true;
    if (DistanceToSegment(centre, from, to) <= reach) out->push_back(f);
    return true;
  }
};
}  // namespace

void PhysicsImpl::SweepFastTriggers() {
  std::vector<b2Fixture*>& crossed = crossed_;
  for (const SweepStart& sweep : sweeps_) {
    b2Body& body = *sweep.body->body;
    for (ColliderSlot* slot : sweep.body->colliders) {
      if (!slot->isTrigger || !slot->fixture) continue;
      const auto* circle = static_cast<const b2CircleShape*>(slot->fixture->GetShape());
      SweepQuery q;
      q.sweeper = slot->fixture;
      q.from = b2Mul(sweep.start, circle->m_p);
      q.to = b2Mul(body.GetTransform(), circle->m_p);
      q.radius = circle->m_radius;
      // A trigger that moved less than its radius cannot have jumped over anything Box2D missed.
      if (b2Distance(q.from, q.to) <= q.radius) continue;
      q.filter = this;
      crossed.clear();
      q.out = &crossed;
      b2AABB box;
      box.lowerBound = b2Min(q.from, q.to) - b2Vec2(q.radius, q.radius);
      box.upperBound = b2Max(q.from, q.to) + b2Vec2(q.radius, q.radius);
      b2.QueryAABB(&q, box);
      for (b2Fixture* f : crossed) {
        const TriggerPair pair{slot->collider, ColliderOf(f)};
        const PairKey key = KeyOf(pair.a, pair.b);
        auto same = [&](const TriggerPair& e) { return KeyOf(e.a, e.b) == key; };
        // Touching now, or ended this step (it touched before): Box2D has told of it already.
        if (IsTouching(pair) || std::any_of(exits_.begin(), exits_.end(), same) ||
            std::any_of(enters_.begin(), enters_.end(), same))
          continue;
        enters_.push_back(pair);
        exits_.push_back(pair);
      }
    }
  }
}

void PhysicsImpl::CompactSlots() {
  if (deadBodies_ * 4 > bodies_.size()) {
    std::erase(bodies_, nullptr);
    std::erase_if(states_, [](const BodyState& s) { return !s.slot; });
    for (size_t i = 0; i < bodies_.size(); ++i) bodies_[i]->index = i;
    deadBodies_ = 0;
  }
  if (deadColliders_ * 4 > colliders_.size()) {
    std::erase(colliders_, nullptr);
    for (size_t i = 0; i < colliders_.size(); ++i) colliders_[i]->index = i;
    deadColliders_ = 0;
  }
  if (deadBelow_ * 4 > below_.size()) {
    std::erase_if(below_, [](const BelowState& c) { return !c.slot; });
    for (size_t i = 0; i < below_.size(); ++i) below_[i].slot->below = i;
    deadBelow_ = 0;
  }
}

void PhysicsImpl::Step(float h) {
  CompactSlots();
  PushChanges(true);
  BeginMoves(h);
  RememberSweepStarts();
  stepping = true;
  b2.Step(h, kVelocityIterations, kPositionIterations);
  stepping = false;
  SeparateStacked();
  SweepFastTriggers();
  WriteBack();
  Dispatch();
}

// ---- contacts ----

bool PhysicsImpl::ShouldCollide(b2Fixture* fa, b2Fixture* fb) {
  return settings.layerCollisions.Collide(ColliderOf(fa)->gameObject().layer, ColliderOf(fb)->gameObject().layer);
}

namespace {
// Two circles, at least one of them able to move, whose centres are one point.
bool SameCentre(const b2Fixture& a, const b2Fixture& b) {
  if (a.GetType() != b2Shape::e_circle || b.GetType() != b2Shape::e_circle) return false;
  if (a.GetBody()->GetType() != b2_dynamicBody && b.GetBody()->GetType() != b2_dynamicBody) return false;
  const b2Vec2 ca = b2Mul(a.GetBody()->GetTransform(), static_cast<const b2CircleShape*>(a.GetShape())->m_p);
  const b2Vec2 cb = b2Mul(b.GetBody()->GetTransform(), static_cast<const b2CircleShape*>(b.GetShape())->m_p);
  return b2DistanceSquared(ca, cb) < b2_epsilon;
}
}  // namespace

void PhysicsImpl::BeginContact(b2Contact* contact) {
  b2Fixture* fa = contact->GetFixtureA();
  b2Fixture* fb = contact->GetFixtureB();
  const TriggerPair pair{ColliderOf(fa), ColliderOf(fb)};
  if (fa->IsSensor() || fb->IsSensor()) {
    if (IsTouching(pair)) return;
    AddTouching(pair);
    // Lost and found again before anyone heard of it: nothing to tell.
    const PairKey key = KeyOf(pair.a, pair.b);
    auto exit = std::find_if(exits_.begin(), exits_.end(), [&](auto& e) { return KeyOf(e.a, e.b) == key; });
    if (exit != exits_.end()) {
      exits_.erase(exit);
      return;
    }
    enters_.push_back(pair);
    return;
  }
  b2WorldManifold wm;
  contact->GetWorldManifold(&wm);
  const int n = std::max(contact->GetManifold()->pointCount, 1);
  b2Vec2 point(0, 0);
  for (int i = 0; i < n; ++i) point += wm.points[i];
  point *= 1.0f / static_cast<float>(n);
  CollisionRecord r;
  r.a = pair.a;
  r.b = pair.b;
  r.point = FromB2(point);
  r.normal = DirectionFromB2(wm.normal);
  r.velocityA = FromB2(fa->GetBody()->GetLinearVelocityFromWorldPoint(point));
  r.velocityB = FromB2(fb->GetBody()->GetLinearVelocityFromWorldPoint(point));
  collisions_.push_back(r);
  if (SameCentre(*fa, *fb)) stacked_.push_back({fa->GetBody(), fb->GetBody()});
}

// Box2D finds no way to push apart two circles with one centre (their contact has no normal), so
// two tanks spawned at one point stood one on the other for good. After the step the one that can
// move is set off by a hair, each time a different way, and the solver parts them from there.
void PhysicsImpl::SeparateStacked() {
  constexpr float kHair = 0.01f;               // metres
  constexpr float kGoldenAngle = 2.39996323f;  // radians: successive turns spread evenly
  for (auto [a, b] : stacked_) {
    b2Body* mover = b->GetType() == b2_dynamicBody ? b : a;
    if (mover->GetType() != b2_dynamicBody) continue;
    const float turn = kGoldenAngle * static_cast<float>(separations_++);
    mover->SetTransform(mover->GetPosition() + kHair * b2Vec2(std::cos(turn), std::sin(turn)), mover->GetAngle());
    mover->SetAwake(true);
  }
  stacked_.clear();
}

void PhysicsImpl::EndContact(b2Contact* contact) {
  b2Fixture* fa = contact->GetFixtureA();
  b2Fixture* fb = contact->GetFixtureB();
  if (!fa->IsSensor() && !fb->IsSensor()) return;
  const TriggerPair pair{ColliderOf(fa), ColliderOf(fb)};
  if (RemoveTouching(pair)) exits_.push_back(pair);
}

bool PhysicsImpl::SideHandlesStay(Collider2D& c) {
  auto handles = [](const GameObject& o) {
    return std::any_of(o.components().begin(), o.components().end(), [](auto& k) { return k->HandlesTriggerStay(); });
  };
  if (handles(c.gameObject())) return true;
  Rigidbody2D* rb = c.attachedRigidbody();
  return rb && &rb->gameObject() != &c.gameObject() && handles(rb->gameObject());
}

void PhysicsImpl::AddTouching(const TriggerPair& found) {
  TriggerPair pair = found;
  pair.stay = SideHandlesStay(*pair.a) || SideHandlesStay(*pair.b);
  touchingIndex_.emplace(KeyOf(pair.a, pair.b), touching_.size());
  if (pair.stay) stayPairs_.emplace(touching_.size(), pair);
  touching_.push_back(pair);
}

void PhysicsImpl::RefreshStayFlags() {
  stayFlagsStale_ = false;
  stayPairs_.clear();
  for (size_t i = 0; i < touching_.size(); ++i) {
    TriggerPair& p = touching_[i];
    p.stay = SideHandlesStay(*p.a) || SideHandlesStay(*p.b);
    if (p.stay) stayPairs_.emplace(i, p);
  }
}

void PhysicsImpl::OnComponentAdded(Component& c) {
  if (c.HandlesTriggerStay()) stayFlagsStale_ = true;
}

bool PhysicsImpl::RemoveTouching(const TriggerPair& pair) {
  auto it = touchingIndex_.find(KeyOf(pair.a, pair.b));
  if (it == touchingIndex_.end()) return false;
  const size_t i = it->second;
  const size_t last = touching_.size() - 1;
  touchingIndex_.erase(it);
  if (touching_[i].stay) stayPairs_.erase(i);
  if (i != last) {
    // The last pair takes the freed place, in the stay order too.
    touching_[i] = touching_[last];
    touchingIndex_[KeyOf(touching_[i].a, touching_[i].b)] = i;
    if (touching_[i].stay) {
      stayPairs_.erase(last);
      stayPairs_.emplace(i, touching_[i]);
    }
  }
  touching_.pop_back();
  return true;
}

void PhysicsImpl::Dispatch() {
  dispatching_ = true;
  collisionBatch_.swap(collisions_);
  enterBatch_.swap(enters_);
  exitBatch_.swap(exits_);
  if (stayFlagsStale_) RefreshStayFlags();
  stayBatch_.clear();
  for (auto& [index, pair] : stayPairs_) stayBatch_.push_back(pair);

  for (size_t i = 0; i < collisionBatch_.size(); ++i) {
    const CollisionRecord r = collisionBatch_[i];
    if (!r.a) continue;
    Collision2D toA{r.b, r.b->attachedRigidbody(), r.a, r.a->attachedRigidbody(), r.point, -r.normal, r.velocityB - r.velocityA};
    Notify(*r.a, [&](Component& c) { ComponentEvents::CollisionEnter(c, toA); });
    if (!collisionBatch_[i].a) continue;  // destroyed meanwhile
    Collision2D toB{r.a, r.a->attachedRigidbody(), r.b, r.b->attachedRigidbody(), r.point, r.normal, r.velocityA - r.velocityB};
    Notify(*r.b, [&](Component& c) { ComponentEvents::CollisionEnter(c, toB); });
  }
  // Stays reach only the components that handle them; the others would do nothing.
  auto stay = [](Component& c, Collider2D& other) {
    if (c.HandlesTriggerStay()) ComponentEvents::TriggerStay(c, other);
  };
  auto deliver = [&](std::vector<TriggerPair>& batch, auto event, bool onlyTouching) {
    for (size_t i = 0; i < batch.size(); ++i) {
      const TriggerPair p = batch[i];
      if (!p.a || (onlyTouching && !IsTouching(p))) continue;
      Notify(*p.a, [&](Component& c) { event(c, *p.b); });
      if (!batch[i].a) continue;
      Notify(*p.b, [&](Component& c) { event(c, *p.a); });
    }
  };
  deliver(enterBatch_, ComponentEvents::TriggerEnter, false);
  deliver(stayBatch_, stay, true);
  deliver(exitBatch_, ComponentEvents::TriggerExit, false);

  collisionBatch_.clear();
  enterBatch_.clear();
  stayBatch_.clear();
  exitBatch_.clear();
  dispatching_ = false;
}

void PhysicsImpl::Forget(GameObject& object) {
  for (auto& c : object.components()) {
    if (auto* rb = dynamic_cast<Rigidbody2D*>(c.get())) DestroyBody(*rb);
    if (auto* col = dynamic_cast<Collider2D*>(c.get())) DetachCollider(*col);
  }
  // Destroying the fixtures ended their contacts, and with them their touching pairs (as exits,
  // dropped below): no walk over every touching pair per destroyed object.
  auto mine = [&](const Collider2D* c) { return &c->gameObject() == &object; };
  std::erase_if(collisions_, [&](auto& r) { return mine(r.a) || mine(r.b); });
  auto ofObject = [&](auto& p) { return mine(p.a) || mine(p.b); };
  std::erase_if(enters_, ofObject);
  std::erase_if(exits_, ofObject);
  if (!dispatching_) return;
  // Mid-dispatch the batches keep their places: the dispatcher skips nulled entries.
  for (auto& r : collisionBatch_)
    if (r.a && (mine(r.a) || mine(r.b))) r.a = r.b = nullptr;
  for (auto* batch : {&enterBatch_, &stayBatch_, &exitBatch_})
    for (auto& p : *batch)
      if (p.a && ofObject(p)) p.a = p.b = nullptr;
}

}  // namespace zirh::detail
