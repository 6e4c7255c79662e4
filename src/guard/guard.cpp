#include "guard/guard.h"

#include <utility>

#include "guard/address_text.h"
#include "guard/aggression.h"

namespace hedgerow {

Guard::Guard(ConnectionTable& table, const BlockTable& blocks, GuardListener& listener,
             std::function<void()> letEventsRun)
    : table_(table),
      blocks_(blocks),
      listener_(listener),
      letEventsRun_(std::move(letEventsRun)),
      activityWatch_(table, [this] { scanConnections(); }) {}

void Guard::scanConnections() {
  index_.update(blocks_);
  // Only connections to blocked addresses can be closed, so the table need
  // list no other; while a refusal is remembered, the whole table, so that
  // its connection is still seen should its entry go and come back.
  const bool readFailed =
      !(refusedBefore_.empty() ? table_.snapshotOfRemotes(index_.matchedRanges(), connections_)
                               : table_.snapshot(connections_))
           .ok();
  if (closing_) {
    for (const Connection& connection : connections_) {
      index_.match(static_cast<IpNumber>(connection.remoteAddress), slots_);
      for (const int slot : slots_) close(connection, blocks_.slot(slot));
    }
  }
  // A failed read saw part of the table at most (the connections it did list
  // are closed all the same), so it forgets no refusal. Otherwise a
  // refusal is remembered while its connection stays in the table, also
  // through scans that did not ask again (forced closing switched off).
  if (!readFailed) {
    if (!refusedBefore_.empty()) {
      for (const Connection& connection : connections_) {
        if (refusedBefore_.contains(connection)) refusedNow_.insert(connection);
      }
    }
    refusedBefore_.swap(refusedNow_);
    refusedNow_.clear();
  }
  if (letEventsRun_) letEventsRun_();
  // A failed read missed connections: the next tick looks again rather than
  // wait for the activity to move. Set after the events ran, so that a tick
  // among them cannot nest one failing scan in another.
  if (readFailed) activityWatch_.scanOnNextTick();
}

void Guard::tick() {
  narrowAnnouncements();
  activityWatch_.tick();
}

Outcome Guard::watchNewConnections() {
  const Outcome watch = table_.watchNewConnections(*this);
  watching_ = watch.ok();
  activityWatch_.setAnnouncementsCome(watching_);
  narrowAnnouncements();
  return watch;
}

void Guard::narrowAnnouncements() {
  if (!watching_ || narrowedRevision_ == blocks_.revision()) return;
  const bool before = narrowedRevision_.has_value();
  narrowedRevision_ = blocks_.revision();
  index_.update(blocks_);
  // An edit that blocks the same addresses changes nothing here.
  if (before && index_.matchedRanges() == narrowedTo_) return;
  narrowedTo_ = index_.matchedRanges();
  activityWatch_.setAnnouncementsNarrowed(table_.announceOnly(narrowedTo_).ok());
  // A connection to a newly blocked address that opened before the new
  // ranges held was not announced.
  if (before) activityWatch_.scanOnNextTick();
}

void Guard::announced(const AnnouncedConnection& connection) {
  activityWatch_.noteAnnouncement();
  if (!closing_) return;
  index_.update(blocks_);
  // The source end is on this machine when it opened the connection, the
  // destination end when the connection came to it; on loopback both are.
  closeAnnounced(connection.sourceAddress, connection.sourcePort, connection.destinationAddress,
                 connection.destinationPort);
  closeAnnounced(connection.destinationAddress, connection.destinationPort,
                 connection.sourceAddress, connection.sourcePort);
}

void Guard::lost() {
  activityWatch_.scanOnNextTick();
}

void Guard::closeAnnounced(std::uint32_t localAddress, std::uint16_t localPort,
                           std::uint32_t remoteAddress, std::uint16_t remotePort) {
  index_.match(static_cast<IpNumber>(remoteAddress), announcedSlots_);
  if (announcedSlots_.empty()) return;
  if (!table_.find(localAddress, localPort, remoteAddress, remotePort, announcedFound_).ok()) {
    // What could not be looked up now, the next tick's scan finds.
    activityWatch_.scanOnNextTick();
    return;
  }
  for (const Connection& found : announcedFound_) {
    for (const int slot : announcedSlots_) close(found, blocks_.slot(slot));
  }
}

void Guard::close(const Connection& connection, const BlockEntry& entry) {
  const Outcome outcome = table_.close(connection);
  // Already gone counts too: a second entry holding the same address finds
  // the connection closed by the first, and either way it is no longer open.
  if (outcome.ok()) {
    listener_.closed(addressText(connection.remoteAddress), entry.name);
    return;
  }
  const bool told = refusedBefore_.contains(connection) || refusedNow_.contains(connection);
  refusedNow_.insert(connection);
  if (told) return;
  listener_.refused(addressText(connection.remoteAddress), entry.name,
                    outcome.reason().empty() ? "refused by the system" : outcome.reason(),
                    outcome.kind() == Outcome::Kind::PrivilegeMissing);
}

int Guard::tickInterval() const {
  return intervalForAggression(aggression_);
}

std::size_t Guard::ConnectionHash::operator()(const Connection& c) const {
  std::uint64_t h = c.token.identity;
  for (const std::uint64_t part : {std::uint64_t{c.localAddress} << 16 | c.localPort,
                                   std::uint64_t{c.remoteAddress} << 16 | c.remotePort,
                                   std::uint64_t{c.token.scope} << 32 | c.token.variant}) {
    h ^= part + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
  }
  return static_cast<std::size_t>(h);
}

}  // namespace hedgerow
