// The server kind through FreeTDS, the SQL Server driver of Linux, where no SQL Server can run:
// the messages of a connect that fails, and the login timeout that keeps a silent server from
// freezing the window. Run with only FreeTDS installed (odbcinst-freetds.ini).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>

#include "base/error.h"
#include "backends.h"

namespace {

// A loopback socket on a free port; listening or not.
class LoopbackPort {
 public:
  explicit LoopbackPort(bool listen) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // Accepted by the kernel's backlog and never answered: a server that hangs.
    if (listen) ::listen(fd_, 4);
  }
  ~LoopbackPort() { close(fd_); }
  int Port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

class FreeTdsTest : public testing::Test {
 protected:
  void SetUp() override {
    const char* inst = Env("ODBCINSTINI");
    if (!inst || std::string(inst) != "odbcinst-freetds.ini")
      GTEST_SKIP() << "needs the FreeTDS-only driver list: run the tests through scripts/test";
  }

  // Connects with the server kind; returns the message and how long it took.
  static std::pair<std::string, double> Connect(int port) {
    Database db;
    db.SetDriverName("MSSQL");
    db.Params() = {"DATABASE NAME=KORVA", "SERVER NAME=127.0.0.1," + std::to_string(port), "USER NAME=turkey",
                   "PASSWORD=quillmar"};
    auto start = std::chrono::steady_clock::now();
    std::string message;
    try {
      db.SetConnected(true);
    } catch (const Error& error) {
      message = error.what();
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_FALSE(db.Connected());
    return {message, seconds};
  }
};

TEST_F(FreeTdsTest, NothingListening) {
  int port = LoopbackPort(false).Port();  // closed again at once: nothing listens there
  auto [message, seconds] = Connect(port);
  EXPECT_EQ(message,
            "[FreeTDS][SQL Server]Unable to connect: Adaptive Server is unavailable or does not exist\r\n"
            "[FreeTDS][SQL Server]Unable to connect to data source");
  EXPECT_LT(seconds, kLoginTimeoutSeconds + 5);
}

TEST_F(FreeTdsTest, ServerThatNeverAnswersTimesOut) {
  LoopbackPort silent(true);
  auto [message, seconds] = Connect(silent.Port());
  EXPECT_FALSE(message.empty());
  // Without a login timeout FreeTDS waits for minutes; the window would be frozen as long.
  EXPECT_LT(seconds, 4 * kLoginTimeoutSeconds) << message;
  std::printf("message after %.1f s: %s\n", seconds, message.c_str());
}

TEST_F(FreeTdsTest, ConnectionStringPinsTheProtocolAndAsksForBig5) {
  Database db;
  db.SetDriverName("MSSQL");
  db.Params() = {"DATABASE NAME=KORVA", "SERVER NAME=db;1", "USER NAME=turkey", "PASSWORD=p}w"};
  EXPECT_EQ(db.ConnectionString(),
            "DRIVER={FreeTDS};SERVER={db;1};DATABASE=KORVA;TDS_Version=7.3;ClientCharset=CP950;UID=turkey;PWD={p}}w};");
}

}  // namespace
