/*
 * Carries backend events across threads. emit copies the weak handle under the lock and queues a
 * Delivery on the default main context. There the idle callback locks the handle and delivers the
 * event, and free_delivery deletes the Delivery once the source is removed.
 */
#include "shell/event_hub.hpp"

#include <glib.h>

namespace tessary::shell {

namespace {

struct Delivery {
  std::weak_ptr<EventTarget> target;
  std::string event;
  std::string payload;
};

gboolean deliver_on_main(gpointer data) {
  auto* delivery = static_cast<Delivery*>(data);
  // The target is destroyed on the main thread only, so it stays alive while we use it.
  if (auto target = delivery->target.lock())
    target->deliver(delivery->event, delivery->payload);
  return G_SOURCE_REMOVE;
}

void free_delivery(gpointer data) {
  delete static_cast<Delivery*>(data);
}

}  // namespace

void EventHub::emit(std::string_view event, std::string payload_json) {
  std::weak_ptr<EventTarget> target;
  {
    std::scoped_lock lock(mutex_);
    // With no target attached, the event is dropped before anything is allocated.
    if (target_.expired())
      return;
    target = target_;
  }
  auto* delivery = new Delivery{std::move(target), std::string(event), std::move(payload_json)};
  g_idle_add_full(G_PRIORITY_DEFAULT, deliver_on_main, delivery, free_delivery);
}

void EventHub::attach(std::weak_ptr<EventTarget> target) {
  std::scoped_lock lock(mutex_);
  target_ = std::move(target);
}

}  // namespace tessary::shell
