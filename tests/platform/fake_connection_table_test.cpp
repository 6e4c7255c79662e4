// The in-memory connection table keeps the promises of the real ones.
#include "fakes/fake_connection_table.h"

#include <algorithm>
#include <map>
#include <string>
#include <utility>

#include "platform/connection_table_contract.h"

namespace hedgerow {
namespace {

using fakes::addressOf;

// Loopback connections in the fake: a listener and both ends of each
// connection are entries, as a system lists them.
class FakeHarness {
 public:
  // Both answers are empty, so the suite always runs and every close is expected to take effect.
  static std::string unavailable() { return {}; }
  static std::string closeLeavesConnectionsOpen() { return {}; }
  ConnectionTable& table() { return table_; }

  Connection listen() {
    Connection listener{addressOf(127, 0, 0, 2), nextPort_++, 0, 0, {++nextIdentity_, 0, 0}};
    table_.connections.push_back(listener);
    return listener;
  }
  std::pair<Connection, int> connect(const Connection& listener) {
    Connection client{addressOf(127, 0, 0, 1),
                      nextPort_++,
                      listener.localAddress,
                      listener.localPort,
                      {++nextIdentity_, 0, 0}};
    Connection server{listener.localAddress,
                      listener.localPort,
                      client.localAddress,
                      client.localPort,
                      {++nextIdentity_, 0, 0}};
    table_.connections.push_back(client);
    table_.connections.push_back(server);
    ++table_.activityNow.activeOpens;
    ++table_.activityNow.passiveOpens;
    // The handle is the map's size. abort never erases entries, so handles run 0, 1, 2 and never
    // repeat.
    const int handle = static_cast<int>(ends_.size());
    ends_.emplace(handle, std::pair{client, server});
    return {client, handle};
  }
  // Both ends stay listed while the connection works.
  bool carriesData(int handle) {
    // A connection carries data only while both of its exact rows are still in the table. Ending
    // either end through the table makes this false.
    const auto& [client, server] = ends_.at(handle);
    return listed(client) && listed(server);
  }
  void abort(int handle) {
    // Ends both rows, so the table lists nothing of this connection afterwards.
    table_.end(ends_.at(handle).first);
    table_.end(ends_.at(handle).second);
  }

 private:
  bool listed(const Connection& c) const {
    return std::find(table_.connections.begin(), table_.connections.end(), c) !=
           table_.connections.end();
  }

  fakes::FakeConnectionTable table_;
  std::map<int, std::pair<Connection, Connection>> ends_;
  std::uint16_t nextPort_ = 30000;
  std::uint64_t nextIdentity_ = 1000;
};

using Harnesses = ::testing::Types<FakeHarness>;
INSTANTIATE_TYPED_TEST_SUITE_P(Fake, ConnectionTableContract, Harnesses);

}  // namespace
}  // namespace hedgerow
