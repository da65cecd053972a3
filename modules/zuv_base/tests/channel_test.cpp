/*
 * Checks the channel's contract from both ends: order of delivery, what closes it, what a deadline
 * does, and how a capacity makes senders wait. Ends are kept in std::optional where a test must
 * destroy one at a chosen moment, since dropping the last sender or receiver is what closes the
 * channel. The threaded tests join their threads before checking final results, so the outcome
 * does not hang on timing.
 */
#include "zuv_base/channel.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace zuv_base {
namespace {

TEST(Channel, DeliversInOrderAndEndsWhenEverySenderIsGone) {
    auto [first_sender, receiver] = Channel<int>::make();
    std::optional<Channel<int>::Sender> first(std::move(first_sender));
    // A copy is a second sender on the same channel, so resetting the first one below must not end
    // it.
    std::optional<Channel<int>::Sender> second(*first);
    EXPECT_TRUE(first->send(1));
    EXPECT_TRUE(second->send(2));
    first.reset();
    EXPECT_EQ(receiver.recv(), 1);
    second.reset();
    // Queued values are still handed out after the last sender left.
    EXPECT_EQ(receiver.recv(), 2);
    EXPECT_EQ(receiver.recv(), std::nullopt);
    EXPECT_EQ(receiver.try_recv(), std::nullopt);
}

TEST(Channel, SendFailsOnceEveryReceiverIsGoneAndQueuedValuesAreDropped) {
    auto value = std::make_shared<int>(7);
    // Watches the value without owning it. Once it is moved into the channel, the queue holds the
    // only owner, and expiry proves that the queued value was destroyed.
    std::weak_ptr<int> watch = value;
    auto [sender, only_receiver] = Channel<std::shared_ptr<int>>::make();
    std::optional<Channel<std::shared_ptr<int>>::Receiver> receiver(std::move(only_receiver));
    EXPECT_TRUE(sender.send(std::move(value)));
    receiver.reset();
    EXPECT_TRUE(watch.expired());
    EXPECT_FALSE(sender.send(std::make_shared<int>(8)));
    EXPECT_EQ(sender.try_send(nullptr), SendStatus::closed);
}

TEST(Channel, TryRecvNeverWaits) {
    auto [sender, receiver] = Channel<int>::make();
    EXPECT_EQ(receiver.try_recv(), std::nullopt);
    EXPECT_EQ(sender.try_send(3), SendStatus::sent);
    EXPECT_EQ(receiver.try_recv(), 3);
    EXPECT_EQ(receiver.try_recv(), std::nullopt);
}

TEST(Channel, RecvUntilWaitsForAValueOrTheDeadlineAndTellsAClosedChannel) {
    using namespace std::chrono_literals;
    auto [sender, receiver] = Channel<int>::make();
    EXPECT_EQ(receiver.recv_until(std::chrono::steady_clock::now() + 20ms), std::nullopt);
    // recv_until gives nullopt both for a passed deadline and for an ended channel; closed() tells
    // the two apart.
    EXPECT_FALSE(receiver.closed());
    std::thread later([s = sender] {
        std::this_thread::sleep_for(10ms);
        s.send(5);
    });
    EXPECT_EQ(receiver.recv_until(std::chrono::steady_clock::now() + 5s), 5);
    // Joined before the sender is replaced, so that the thread's copy no longer keeps the channel
    // open.
    later.join();
    sender.send(6);
    sender = Channel<int>::make().first;  // the last sender of the first channel goes
    EXPECT_FALSE(receiver.closed());      // a value is still queued
    EXPECT_EQ(receiver.recv_until(std::chrono::steady_clock::now() + 5s), 6);
    EXPECT_TRUE(receiver.closed());
    EXPECT_EQ(receiver.recv_until(std::chrono::steady_clock::now() + 5s), std::nullopt);
}

TEST(Channel, EndsOutliveTheOtherSideOnAnotherThread) {
    std::optional<Channel<int>::Receiver> receiver;
    std::thread worker;
    {
        // Both local ends are moved from when this block closes, leaving the worker with the only
        // sender. The channel therefore ends when the worker does, which stops the loop below.
        auto [sender, r] = Channel<int>::make();
        receiver.emplace(std::move(r));
        worker = std::thread([s = std::move(sender)] {
            for (int i = 0; i < 100; ++i) s.send(i);
        });
    }
    int sum = 0;
    while (auto v = receiver->recv()) sum += *v;
    worker.join();
    // The numbers 0 to 99 add up to 99 * 100 / 2 = 4950, so a lost or repeated value would show.
    EXPECT_EQ(sum, 4950);
}

TEST(BoundedChannel, TrySendReportsFullAndATakenValueMakesRoom) {
    auto [sender, receiver] = Channel<int>::make(2);
    EXPECT_EQ(sender.try_send(1), SendStatus::sent);
    EXPECT_EQ(sender.try_send(2), SendStatus::sent);
    // The refused 3 is not queued: after 1 is taken and 4 sent, the receiver sees 2 and then 4.
    EXPECT_EQ(sender.try_send(3), SendStatus::full);
    EXPECT_EQ(receiver.try_recv(), 1);
    EXPECT_EQ(sender.try_send(4), SendStatus::sent);
    EXPECT_EQ(receiver.try_recv(), 2);
    EXPECT_EQ(receiver.try_recv(), 4);
}

TEST(BoundedChannel, SendWaitsWhileFullUntilAValueIsTaken) {
    auto [sender, receiver] = Channel<int>::make(1);
    ASSERT_TRUE(sender.send(1));
    std::atomic<bool> sent = false;
    std::thread producer([&, s = sender] {
        s.send(2);
        sent = true;
    });
    // The producer cannot finish before room is made; taking the first
    // value lets the second in.
    EXPECT_EQ(receiver.recv(), 1);
    EXPECT_EQ(receiver.recv(), 2);
    producer.join();
    EXPECT_TRUE(sent);
}

TEST(BoundedChannel, AWaitingSendEndsWhenTheLastReceiverGoes) {
    auto [sender, receiver] = Channel<int>::make(1);
    ASSERT_TRUE(sender.send(1));
    // Takes the receiver over, so that held.reset() destroys the only one.
    std::optional<Channel<int>::Receiver> held(std::move(receiver));
    std::atomic<int> result = -1;
    // The queue is full, so this send cannot succeed. Whether it is already waiting at the reset
    // or starts after it, it must return false. The initial -1 would show that the thread never
    // stored a result.
    std::thread producer([&, s = sender] { result = s.send(2) ? 1 : 0; });
    held.reset();
    producer.join();
    EXPECT_EQ(result, 0);
}

TEST(BoundedChannel, ZeroCapacityIsAFatalMisuse) {
    EXPECT_THROW(Channel<int>::make(0), Fatal);
}

TEST(Channel, ManyProducersAndSharedReceiversLoseNothing) {
    auto [first_sender, receiver] = Channel<int>::make(8);
    std::optional<Channel<int>::Sender> sender(std::move(first_sender));
    std::mutex shared;  // receivers are shared behind a lock
    std::atomic<long> sum = 0;
    std::vector<std::thread> threads;
    for (int p = 0; p < 4; ++p) {
        // The sender is copied while the thread is being created, so the reset after this loop
        // cannot take it away from a producer that has not started yet.
        threads.emplace_back([s = *sender] {
            for (int i = 1; i <= 1000; ++i) s.send(i);
        });
    }
    sender.reset();  // the receivers end once the producers are done
    for (int c = 0; c < 3; ++c) {
        threads.emplace_back([&] {
            for (;;) {
                std::optional<int> v;
                {
                    std::lock_guard lock(shared);
                    // Waits with the lock held, so one consumer at a time sits in recv while the
                    // others queue at the mutex. After the producers end, each consumer in turn
                    // gets nullopt and returns.
                    v = receiver.recv();
                }
                if (!v) return;
                sum += *v;
            }
        });
    }
    for (std::thread& t : threads) t.join();
    // Each producer sends 1 to 1000, which is 500500, and the four make 2002000.
    EXPECT_EQ(sum, 4 * 500500);
}

}  // namespace
}  // namespace zuv_base
