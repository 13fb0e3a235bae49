/*
 * invoke queues each reply callback under the mutex. The single worker pops the callbacks in
 * arrival order and fails each one with kError, ignoring the command and its arguments.
 */
#include "shell/unavailable_invoker.hpp"

namespace tessary::shell {

UnavailableCommandInvoker::UnavailableCommandInvoker()
    : worker_([this](std::stop_token stop) { work(stop); }) {}

UnavailableCommandInvoker::~UnavailableCommandInvoker() {
  worker_.request_stop();
  worker_.join();
}

void UnavailableCommandInvoker::invoke(std::string, std::string, lib::CommandReply reply) {
  {
    std::scoped_lock lock(mutex_);
    queue_.push_back(std::move(reply));
  }
  ready_.notify_one();
}

void UnavailableCommandInvoker::work(std::stop_token stop) {
  while (true) {
    lib::CommandReply reply;
    {
      std::unique_lock lock(mutex_);
      // When a stop is requested, the worker keeps answering until the queue is empty, so no
      // queued reply is dropped.
      if (!ready_.wait(lock, stop, [this] { return !queue_.empty(); }))
        return;
      reply = std::move(queue_.front());
      queue_.pop_front();
    }
    reply(tl::unexpected(std::string(kError)));
  }
}

}  // namespace tessary::shell
