/*
 * Runs the server on one thread around a single poll loop. Each round first services the
 * connections, moving due answers to their output, then drops closed ones, waits, and handles stop
 * signals, new clients and ready sockets. A received statement goes from the framer to process,
 * which logs it and asks the handlers in turn; deliver puts the answers into the queues of the
 * connections they are meant for, and a later round writes them. Closing only sets a flag until
 * the next round, which keeps references and poll indexes valid.
 */
#include "Server.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <optional>
#include <poll.h>
#include <stdexcept>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>

namespace {

// Reads errno, so it has to be called before anything else can overwrite the failed call's value.
std::system_error systemError(const std::string& what)
{
    return std::system_error(errno, std::generic_category(), what);
}

// "ADDR:PORT" or "[ADDR]:PORT" into host and port texts.
std::pair<std::string, std::string> splitAddress(const std::string& address)
{
    // The brackets keep the colons of an IPv6 address apart from the one before the port:
    // "[::1]:80" has "]:" at index 4, which gives host "::1" and port "80".
    if (!address.empty() && address.front() == '[') {
        auto close = address.find("]:");
        if (close == std::string::npos || close + 2 == address.size())
            throw std::invalid_argument("bad listen address \"" + address + "\" ([ADDR]:PORT expected)");
        return {address.substr(1, close - 1), address.substr(close + 2)};
    }
    // The last colon separates the port; an empty host or an empty port is refused.
    auto colon = address.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == address.size())
        throw std::invalid_argument("bad listen address \"" + address + "\" (ADDR:PORT expected)");
    return {address.substr(0, colon), address.substr(colon + 1)};
}

// Asks the socket rather than the configuration, because with port 0 the system picks the number
// at bind.
int boundPort(int fd)
{
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) < 0)
        throw systemError("getsockname");
    if (addr.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port);
    return ntohs(reinterpret_cast<sockaddr_in*>(&addr)->sin_port);
}

std::string peerName(const sockaddr_storage& addr)
{
    char host[INET6_ADDRSTRLEN] = "?";
    int port = 0;
    if (addr.ss_family == AF_INET6) {
        auto a = reinterpret_cast<const sockaddr_in6*>(&addr);
        inet_ntop(AF_INET6, &a->sin6_addr, host, sizeof host);
        port = ntohs(a->sin6_port);
        return "[" + std::string(host) + "]:" + std::to_string(port);
    }
    auto a = reinterpret_cast<const sockaddr_in*>(&addr);
    inet_ntop(AF_INET, &a->sin_addr, host, sizeof host);
    port = ntohs(a->sin_port);
    return std::string(host) + ":" + std::to_string(port);
}

// A statement shown in a diagnostic: escaped and cut, since it came from a peer.
std::string shown(const std::string& statement)
{
    // The cut comes before escaping, so the shown text can be longer than 200 characters when
    // bytes need escapes.
    constexpr std::size_t most = 200;
    std::string s = StatementLog::escape(statement.substr(0, most));
    return statement.size() > most ? s + "..." : s;
}

// While descriptors or memory are short, a waiting client keeps the listener readable; without a
// pause poll would return at once, again and again.
constexpr auto acceptPause = std::chrono::milliseconds(100);

} // namespace

Server::Server(ServerConfig config, Credentials credentials)
    : config_(std::move(config)), credentials_(std::move(credentials)), log_(config_.logPath)
{
}

Server::~Server()
{
    connections_.clear();
    if (listener_ >= 0)
        close(listener_);
    if (signals_ >= 0)
        close(signals_);
}

void Server::listen()
{
    auto [host, port] = splitAddress(config_.listen);
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    int rc = getaddrinfo(host.c_str(), port.c_str(), &hints, &found);
    if (rc != 0)
        throw std::invalid_argument("listen address \"" + config_.listen + "\": " + gai_strerror(rc));
    // Frees the address list on every way out, including the throws below.
    std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> guard(found, freeaddrinfo);

    // Only the first address found is used, even if the name resolves to several.
    listener_ = socket(found->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listener_ < 0)
        throw systemError("socket");
    int on = 1;
    // Lets a restarted server bind the port while old connections still linger in TIME_WAIT.
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (bind(listener_, found->ai_addr, found->ai_addrlen) < 0)
        throw systemError("bind " + config_.listen);
    if (::listen(listener_, 128) < 0)
        throw systemError("listen " + config_.listen);

    // The port is announced only once the socket is listening, so whoever waits for the message or
    // the port file can connect right away.
    int bound = boundPort(listener_);
    std::fprintf(stderr, "mmserver: listening on %s port %d\n", host.c_str(), bound);
    if (!config_.portFile.empty())
        writePortFile(bound);
}

void Server::writePortFile(int port) const
{
    // Written beside and renamed, so a reader never sees half a line.
    std::string temporary = config_.portFile + ".tmp";
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        throw systemError(temporary);
    std::string line = std::to_string(port) + "\n";
    bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    // close may change errno, so the value of the failed write is kept and put back before the
    // error is built.
    int error = errno;
    close(fd);
    if (!written) {
        errno = error;
        throw systemError(temporary);
    }
    if (rename(temporary.c_str(), config_.portFile.c_str()) < 0)
        throw systemError("rename to " + config_.portFile);
}

int Server::run()
{
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    // Blocked so that they arrive only through the descriptor, in the loop.
    sigprocmask(SIG_BLOCK, &stopSignals, nullptr);
    signals_ = signalfd(-1, &stopSignals, SFD_NONBLOCK | SFD_CLOEXEC);
    if (signals_ < 0)
        throw systemError("signalfd");
    // Writing to a connection whose client has gone would otherwise end the process; ignored, the
    // write fails with EPIPE instead.
    std::signal(SIGPIPE, SIG_IGN);

    listen();

    std::vector<pollfd> fds;
    for (;;) {
        // One time for the whole round, so servicing, the pause check and the poll timeout agree
        // on what is due.
        Clock::time_point now = Clock::now();
        for (auto& c : connections_)
            service(*c, now);
        // The one place in the loop where connections are removed. It must come before the poll
        // list is built, since entry i of that list belongs to connection i - 2.
        connections_.erase(
            std::remove_if(connections_.begin(), connections_.end(), [](const auto& c) { return c->closed; }),
            connections_.end());

        fds.clear();
        fds.push_back({signals_, POLLIN, 0});
        bool accepting = now >= acceptPausedUntil_;
        // poll ignores a negative descriptor, so a pause turns the listener off without shifting
        // the entries behind it.
        fds.push_back({accepting ? listener_ : -1, POLLIN, 0});
        for (auto& c : connections_) {
            // A stalled connection reads nothing, so only the client's close
            // can wake it; the others learn of that close by reading.
            short events = c->stalled ? POLLRDHUP : 0;
            if (!c->stalled && !c->peerClosed && !c->closeWhenWritten)
                events |= POLLIN;
            // A paced chunk that is not due yet waits for the timeout, not
            // for a writable socket, which would wake the loop at once.
            if (c->hasOutput() && (!config_.splitWrites || now >= c->nextChunkAt()))
                events |= POLLOUT;
            fds.push_back({c->fd(), events, 0});
        }

        int ready = poll(fds.data(), fds.size(), pollTimeout(now));
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            throw systemError("poll");
        }
        if (fds[0].revents != 0) {
            signalfd_siginfo info{};
            if (read(signals_, &info, sizeof info) == static_cast<ssize_t>(sizeof info))
                std::fprintf(stderr, "mmserver: stopping on signal %u\n", info.ssi_signo);
            return 0;
        }
        // poll may have waited long, so the time is taken afresh for the accept pause and the
        // paced writes.
        now = Clock::now();
        if (fds[1].revents != 0)
            acceptAll(now);
        // Connections accepted just now have no entry yet; they come next round.
        for (std::size_t i = 2; i < fds.size(); ++i) {
            Connection& c = *connections_[i - 2];
            short revents = fds[i].revents;
            if (revents == 0 || c.closed)
                continue;
            // A stalled connection is never read, so a hangup has to close it here.
            if (c.stalled && (revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0) {
                closeConnection(c, "closed by the client while stalled");
                continue;
            }
            // Uses the events asked for in this round. On a hangup the socket is still read, so
            // that statements the client sent before leaving are taken; only a connection that was
            // not being read is closed at once.
            bool reading = (fds[i].events & POLLIN) != 0;
            if (reading && (revents & (POLLIN | POLLHUP | POLLERR)) != 0)
                readFrom(c);
            else if ((revents & (POLLHUP | POLLERR)) != 0)
                closeConnection(c, "lost");
            // The closed check is repeated because reading may just have closed the connection.
            if (!c.closed && (revents & POLLOUT) != 0 && !c.write(config_.splitWrites, now))
                closeConnection(c, "write failed");
        }
    }
}

// Accepts until the non-blocking listener has no more clients, so one wakeup serves a whole burst.
// A client that gave up before being accepted is skipped, and a shortage of descriptors or memory
// starts the pause.
void Server::acceptAll(Clock::time_point now)
{
    for (;;) {
        sockaddr_storage peer{};
        socklen_t len = sizeof peer;
        int fd = accept4(listener_, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                std::fprintf(stderr, "mmserver: accept: %s; pausing\n", std::strerror(errno));
                acceptPausedUntil_ = now + acceptPause;
            } else if (errno != EAGAIN && errno != EWOULDBLOCK) {
                std::fprintf(stderr, "mmserver: accept: %s\n", std::strerror(errno));
            }
            return;
        }
        // Refused connections use up a number too, so the numbers in the messages count all
        // accepted sockets.
        int number = nextNumber_++;
        if (config_.refuse) {
            std::fprintf(stderr, "mmserver: connection %d from %s refused\n", number, peerName(peer).c_str());
            close(fd);
            continue;
        }
        int on = 1;
        // Small answers go out at once instead of waiting for earlier data to be acknowledged.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        std::fprintf(stderr, "mmserver: connection %d from %s\n", number, peerName(peer).c_str());
        // Held by pointer, so growing the vector does not move a Connection that is in use
        // elsewhere.
        connections_.push_back(std::make_unique<Connection>(fd, number, config_.rawDir));
    }
}

// Complete statements are processed before the read result is looked at, so what arrived ahead of
// a close or an error still counts. The loop stops as soon as a statement closes or stalls the
// connection, and the statements behind it stay unprocessed.
void Server::readFrom(Connection& c)
{
    Connection::ReadResult result = c.read();
    while (!c.closed && !c.stalled && !c.closeWhenWritten) {
        auto framed = c.framer().next();
        if (!framed)
            break;
        process(c, *framed);
    }
    if (c.closed || c.stalled)
        return;
    // Checked after the complete statements have been taken out, so it concerns only the
    // unfinished one left in the framer.
    if (c.framer().overLimit()) {
        std::fprintf(stderr, "mmserver: connection %d: statement longer than %zu bytes\n", c.number(),
                     StatementFramer::defaultLimit);
        closeConnection(c, "closed");
        return;
    }
    if (result == Connection::ReadResult::Failed) {
        closeConnection(c, "closed after a read error");
    } else if (result == Connection::ReadResult::PeerClosed) {
        // Only the client's sending side is known to have ended; service keeps the connection
        // until its queued answers are out.
        c.peerClosed = true;
        // Blanks after the last statement are normal and are not reported as a cut-off one.
        std::size_t left = c.framer().pending().find_first_not_of(" \t\r\n");
        if (left != std::string_view::npos)
            std::fprintf(stderr, "mmserver: connection %d: client closed in the middle of a statement: %s\n",
                         c.number(), shown(std::string(c.framer().pending().substr(left))).c_str());
    }
}

// Counts and logs a statement before deciding anything, so one that triggers a close or stall is
// in the log as well. A limit of 0 turns that feature off; with closeAfter 3 the third statement
// is logged but not passed to a handler. If both limits name the same statement, the close wins.
void Server::process(Connection& c, const std::string& framed)
{
    Statement statement = Statement::parse(framed, c.number());
    ++c.statements;
    log_.record(c.number(), statement.text());

    if (config_.closeAfter != 0 && c.statements == config_.closeAfter) {
        // Answers already due go out first; nothing later does.
        c.queue().schedule({Answer::close()}, Clock::now());
        c.closeWhenWritten = true;
        std::fprintf(stderr, "mmserver: connection %d closing on purpose before answering\n", c.number());
        return;
    }
    if (config_.stallAfter != 0 && c.statements == config_.stallAfter) {
        c.stalled = true;
        // Answers due up to this moment still go out; service uses the time to hold back later
        // ones.
        c.stalledAt = Clock::now();
        std::fprintf(stderr, "mmserver: connection %d stalled on purpose\n", c.number());
        return;
    }
    if (!c.greeted && !statement.isHello()) {
        std::fprintf(stderr, "mmserver: connection %d: first statement is not a hello: %s\n", c.number(),
                     shown(statement.text()).c_str());
        closeConnection(c, "closed");
        return;
    }
    c.greeted = true;
    // Only reported: a statement that does not split still goes to the handlers.
    if (!statement.wellFormed())
        std::fprintf(stderr, "mmserver: connection %d: %s: %s\n", c.number(), statement.error().c_str(),
                     shown(statement.text()).c_str());

    for (RequestHandler* handler : handlers_) {
        if (auto answers = handler->handle(statement)) {
            deliver(c, resolveGreeting(*answers, statement));
            return;
        }
    }
}

// Settles each Greet from the client and instance named in the hello and the configured
// credentials; other answers pass unchanged. It must run before deliver, because the queue would
// send a Greet's own text as it stands.
std::vector<Answer> Server::resolveGreeting(const std::vector<Answer>& answers, const Statement& hello) const
{
    std::vector<Answer> resolved;
    for (const auto& answer : answers) {
        if (answer.kind != Answer::Kind::Greet) {
            resolved.push_back(answer);
            continue;
        }
        auto client = hello.value("client");
        auto instance = hello.value("instance");
        bool welcome = !config_.unwelcome && client && instance &&
                       credentials_.admits(*client, *instance, hello.value("password").value_or(""));
        resolved.push_back(Answer::send(welcome ? welcomeStatement() : unwelcomeStatement()));
    }
    return resolved;
}

// Splits one list of answers by target and queues each part against the same start time. For Send
// to 1, Delay 100, Send to 2, connection 1 gets Send and Delay, while connection 2 gets Delay and
// Send and so writes 100 ms later.
void Server::deliver(const Connection& origin, const std::vector<Answer>& answers)
{
    // Connection 0 stands for the one the statement came from.
    auto target = [&](const Answer& a) { return a.connection == 0 ? origin.number() : a.connection; };
    std::vector<int> targets;
    // Delays name no target, so a list of nothing but delays is queued nowhere.
    for (const auto& answer : answers)
        if (answer.kind != Answer::Kind::Delay &&
            std::find(targets.begin(), targets.end(), target(answer)) == targets.end())
            targets.push_back(target(answer));

    Clock::time_point now = Clock::now();
    for (int number : targets) {
        // Every connection gets all the delays, so that each step keeps its
        // time wherever it goes.
        std::vector<Answer> steps;
        for (const auto& answer : answers)
            if (answer.kind == Answer::Kind::Delay || target(answer) == number)
                steps.push_back(answer);
        // A connection that is about to close takes no more answers and counts as closed here.
        auto to = std::find_if(connections_.begin(), connections_.end(), [&](const auto& c) {
            return c->number() == number && !c->closed && !c->closeWhenWritten;
        });
        if (to != connections_.end()) {
            (*to)->queue().schedule(steps, now);
            continue;
        }
        for (const auto& step : steps)
            if (step.kind == Answer::Kind::Send)
                std::fprintf(stderr,
                             "mmserver: connection %d has closed; dropped the answer to a statement "
                             "of connection %d: %s\n",
                             number, origin.number(), shown(step.text).c_str());
    }
}

// Moves due answers to the output, tries to write, and closes the connection when nothing is left
// to do.
void Server::service(Connection& c, Clock::time_point now)
{
    if (c.closed)
        return;
    // For a stalled connection time stands still at the stall, so answers that fall due later stay
    // in the queue.
    for (auto& item : c.queue().takeDue(c.stalled ? std::min(now, c.stalledAt) : now)) {
        if (item.close) {
            c.closeWhenWritten = true;
            // Nothing may follow a close: items scheduled after it are dropped, and the break
            // skips those already taken out.
            c.queue().clear();
            break;
        }
        c.queueOutput(item.text);
    }
    if (c.hasOutput() && !c.write(config_.splitWrites, now)) {
        closeConnection(c, "write failed");
        return;
    }
    // Unwritten output postpones the close to a later round, and a stalled connection stays open
    // until its client leaves.
    if (c.hasOutput() || c.stalled)
        return;
    if (c.closeWhenWritten)
        closeConnection(c, "closed on purpose");
    else if (c.peerClosed && c.queue().empty())
        closeConnection(c, "closed by the client");
}

// Finds the earliest moment at which the loop has work without a socket event: the end of an
// accept pause, a due answer or the next paced chunk. With none of these, -1 makes poll wait
// without limit.
int Server::pollTimeout(Clock::time_point now) const
{
    std::optional<Clock::time_point> wake;
    auto earliest = [&](Clock::time_point t) {
        if (!wake || t < *wake)
            wake = t;
    };
    if (now < acceptPausedUntil_)
        earliest(acceptPausedUntil_);
    for (const auto& c : connections_) {
        auto due = c->queue().nextDue();
        // Queued answers of a stalled connection must not count: they are never taken, so once due
        // they would make the timeout 0 in every round.
        if (due && !c->stalled)
            earliest(*due);
        if (config_.splitWrites && c->hasOutput())
            earliest(c->nextChunkAt());
    }
    if (!wake)
        return -1;
    if (*wake <= now)
        return 0;
    // Rounded up, so the loop never wakes just before the due time and spins.
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(*wake - now + std::chrono::microseconds(999));
    // The cap of one hour keeps the value within int; waking early does no harm, as the next round
    // works out the timeout again.
    return static_cast<int>(std::min<long long>(ms.count(), 60 * 60 * 1000));
}

// Marks and reports, but frees nothing, so callers may go on using the reference. The first reason
// wins, as a second call returns without a message.
void Server::closeConnection(Connection& c, const char* why)
{
    if (c.closed)
        return;
    std::fprintf(stderr, "mmserver: connection %d %s\n", c.number(), why);
    c.closed = true;
}
