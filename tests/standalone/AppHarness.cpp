#include "tests/standalone/AppHarness.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <jack/jack.h>

#include <atomic>
#include <cstring>
#include <csignal>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace brunolix::test::app
{
namespace
{
constexpr auto pollStep = std::chrono::milliseconds (10);

juce::File makeTemporaryFolder (const char* prefix)
{
    std::string pattern = (juce::File::getSpecialLocation (juce::File::tempDirectory).getFullPathName() + "/" + prefix
                           + "-XXXXXX")
                              .toStdString();

    if (::mkdtemp (pattern.data()) == nullptr)
        std::abort();

    return juce::File (pattern);
}

// Starts a program with the environment given and its output in the log; nothing else of the test's
// open files reaches it.
pid_t spawn (const std::vector<std::string>& arguments, const std::map<std::string, std::string>& environment,
             const juce::File& log)
{
    std::map<std::string, std::string> merged;

    for (auto** entry = environ; *entry != nullptr; ++entry)
    {
        const std::string text (*entry);
        const auto equals = text.find ('=');

        if (equals != std::string::npos)
            merged[text.substr (0, equals)] = text.substr (equals + 1);
    }

    for (const auto& [key, value] : environment)
        merged[key] = value;

    std::vector<std::string> entries;

    for (const auto& [key, value] : merged)
        entries.push_back (key + "=" + value);

    std::vector<char*> envp, argv;

    for (auto& entry : entries)
        envp.push_back (entry.data());

    envp.push_back (nullptr);

    auto copies = arguments;

    for (auto& argument : copies)
        argv.push_back (argument.data());

    argv.push_back (nullptr);

    const auto logPath = log.getFullPathName().toStdString();
    const auto pid = ::fork();

    if (pid == 0)
    {
        // A test that ends early, killed or crashed, takes what it started with it.
        ::prctl (PR_SET_PDEATHSIG, SIGKILL);

        const auto fd = ::open (logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);

        if (fd >= 0)
        {
            ::dup2 (fd, STDOUT_FILENO);
            ::dup2 (fd, STDERR_FILENO);
        }

        const auto devNull = ::open ("/dev/null", O_RDONLY);
        ::dup2 (devNull, STDIN_FILENO);
        ::syscall (SYS_close_range, 3u, ~0u, 0u);

        // A signal the test blocks or ignores must reach the program as it would from a terminal.
        sigset_t none;
        sigemptyset (&none);
        ::sigprocmask (SIG_SETMASK, &none, nullptr);

        for (auto signalNumber : { SIGTERM, SIGINT, SIGHUP, SIGPIPE })
            std::signal (signalNumber, SIG_DFL);

        ::execve (argv[0], argv.data(), envp.data());
        ::_exit (127);
    }

    return pid;
}

std::atomic<int> serverCount { 0 };

/*  JACK keeps its servers' table (at most 8 servers), sockets and shared memory in /dev/shm, which every
    process on the machine shares: servers of other programs count against the table, and a server
    that dies under its clients can keep its place there. So this process, and the servers and apps
    it starts, get a /dev/shm of their own, which goes with them. That takes root, as CI and the
    tests' usual account have; elsewhere the shared one serves, and a busy machine may fill it. */
struct PrivateSharedMemoryFolder
{
    PrivateSharedMemoryFolder()
    {
        if (::geteuid() != 0)
            return;

        // Nothing mounted here may reach the rest of the machine.
        const auto made = ::unshare (CLONE_NEWNS) == 0 && ::mount (nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
                          && ::mount ("brunolix-test-shm", "/dev/shm", "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777") == 0;

        if (! made)
            std::fprintf (stderr, "no /dev/shm of this test's own (%s): JACK's servers share the machine's\n",
                          std::strerror (errno));
    }
};

const PrivateSharedMemoryFolder privateSharedMemory;
} // namespace

bool waitUntil (const std::function<bool()>& condition, std::chrono::milliseconds bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;

    while (! condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return condition();

        std::this_thread::sleep_for (pollStep);
    }

    return true;
}

//==============================================================================
AppHome::AppHome() : home (makeTemporaryFolder ("brunolix-app-home")) {}

AppHome::~AppHome()
{
    // A folder a test made unwritable is writable again by now; whatever still refuses stays.
    home.deleteRecursively();
}

//==============================================================================
JackServer::JackServer (int periodSamples, int sampleRate)
    : name ("brunolix-test-" + std::to_string (::getpid()) + "-" + std::to_string (serverCount++)),
      period (periodSamples),
      rate (sampleRate)
{
    // Synchronous mode: each cycle waits for every client, so a client slowed by a loaded machine
    // delays the cycle instead of losing its block; the long client timeout keeps it in the graph.
    // Real-time scheduling (where the account may have it, as root does) keeps the server and its
    // clients' audio threads answering while the machine is busy.
    const auto log = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name + ".log");
    pid = spawn ({ BRUNOLIX_JACKD_PATH, "-n", name, "-S", "-t", "20000", "-d", "dummy", "-r",
                   std::to_string (rate), "-p", std::to_string (period) },
                 {}, log);

    // The server is up once its socket is there; only then is a client opened, once.
    const auto socket = juce::File ("/dev/shm").getChildFile ("jack_" + juce::String (name) + "_"
                                                              + juce::String ((int) ::getuid()) + "_0");
    up = waitUntil ([&] {
        int status = 0;

        if (::waitpid (pid, &status, WNOHANG) == pid)
        {
            pid = -1;
            return true;
        }

        return socket.exists();
    });

    if (up && pid > 0)
    {
        jack_status_t jackStatus {};
        watcher = jack_client_open ("brunolix-watcher", (jack_options_t) (JackNoStartServer | JackServerName),
                                    &jackStatus, name.c_str());
    }

    up = watcher != nullptr;

    if (! up)
        std::fprintf (stderr, "jackd did not start:\n%s\n", log.loadFileAsString().toRawUTF8());

    log.deleteFile();
}

bool JackServer::hasPort (const char* portName) const
{
    return watcher != nullptr && jack_port_by_name (static_cast<jack_client_t*> (watcher), portName) != nullptr;
}

JackServer::~JackServer() { stop(); }

bool JackServer::stop()
{
    if (watcher != nullptr)
        jack_client_close (static_cast<jack_client_t*> (std::exchange (watcher, nullptr)));

    if (pid <= 0)
        return true;

    ::kill (pid, SIGTERM);
    int status = 0;
    const auto ended = waitUntil ([&] { return ::waitpid (pid, &status, WNOHANG) == pid; });

    if (! ended)
    {
        ::kill (pid, SIGKILL);
        ::waitpid (pid, &status, 0);
    }

    pid = -1;
    return ended;
}

//==============================================================================
AppProcess::AppProcess (const AppHome& home, const std::map<std::string, std::string>& environment)
    : log (home.folder().getSiblingFile (home.folder().getFileName() + ".log"))
{
    auto all = environment;
    all["HOME"] = home.folder().getFullPathName().toStdString();
    all.erase ("XDG_CONFIG_HOME");
    pid = spawn ({ BRUNOLIX_APP_PATH }, all, log);
}

AppProcess::~AppProcess()
{
    if (isRunning())
    {
        ::kill (pid, SIGKILL);
        waitForExit();
    }

    log.deleteFile();
}

bool AppProcess::isRunning()
{
    if (exitStatus.has_value() || pid <= 0)
        return false;

    int status = 0;

    if (::waitpid (pid, &status, WNOHANG) == pid)
    {
        exitStatus = status;
        return false;
    }

    return true;
}

void AppProcess::signal (int signalNumber)
{
    if (isRunning())
        ::kill (pid, signalNumber);
}

std::optional<int> AppProcess::waitForExit (std::chrono::milliseconds bound)
{
    waitUntil ([this] { return ! isRunning(); }, bound);
    return exitStatus;
}

bool AppProcess::waitUntilStopped()
{
    return waitUntil ([this] {
        int status = 0;
        const auto result = ::waitpid (pid, &status, WNOHANG | WUNTRACED);

        if (result == pid && ! WIFSTOPPED (status))
            exitStatus = status;

        return result == pid;
    }) && ! exitStatus.has_value();
}

juce::String AppProcess::output() const { return log.loadFileAsString(); }

bool AppProcess::waitForOutput (const juce::String& text, std::chrono::milliseconds bound)
{
    return waitUntil ([&] { return output().contains (text); }, bound);
}

bool exitedCleanly (const std::optional<int>& status)
{
    return status.has_value() && WIFEXITED (*status) && WEXITSTATUS (*status) == 0;
}

std::string describeStatus (const std::optional<int>& status)
{
    if (! status.has_value())
        return "still running";

    if (WIFEXITED (*status))
        return "exit code " + std::to_string (WEXITSTATUS (*status));

    if (WIFSIGNALED (*status))
        return std::string ("killed by ") + strsignal (WTERMSIG (*status));

    return "status " + std::to_string (*status);
}

//==============================================================================
juce::String settingsText (const std::map<juce::String, juce::String>& values)
{
    juce::XmlElement document ("PROPERTIES");

    for (const auto& [key, value] : values)
    {
        auto* element = document.createNewChildElement ("VALUE");
        element->setAttribute ("name", key);

        if (auto markup = value.startsWithChar ('<') ? juce::parseXML (value) : nullptr)
            element->addChildElement (markup.release());
        else
            element->setAttribute ("val", value);
    }

    return document.toString();
}

std::optional<std::map<juce::String, juce::String>> readSettings (const juce::File& file)
{
    juce::MemoryBlock bytes;

    if (! file.loadFileAsData (bytes) || bytes.isEmpty())
        return std::nullopt;

    bytes.append ("", 1);

    if (! juce::CharPointer_UTF8::isValidString (static_cast<const char*> (bytes.getData()), (int) bytes.getSize()))
        return std::nullopt;

    const auto document = juce::parseXMLIfTagMatches (juce::String::fromUTF8 (static_cast<const char*> (bytes.getData())),
                                                      "PROPERTIES");

    if (document == nullptr)
        return std::nullopt;

    std::map<juce::String, juce::String> values;

    for (auto* value : document->getChildWithTagNameIterator ("VALUE"))
        values[value->getStringAttribute ("name")] =
            value->getFirstChildElement() != nullptr
                ? value->getFirstChildElement()->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
                : value->getStringAttribute ("val");

    return values;
}

//==============================================================================
namespace window
{
namespace
{
// Windows come and go while the tests walk the tree (the app's own short-lived ones among them): a
// request about one that has gone fails, and the walk goes on.
int ignoreError (Display*, XErrorEvent*) { return 0; }

struct DisplayConnection
{
    DisplayConnection() : display (XOpenDisplay (nullptr)) { XSetErrorHandler (ignoreError); }
    ~DisplayConnection()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    Display* display;
};

Display* display()
{
    static DisplayConnection connection;
    return connection.display;
}

Window findNamed (Display* d, Window parent, const char* name)
{
    Window root = 0, parentOut = 0, *children = nullptr;
    unsigned int count = 0;

    if (XQueryTree (d, parent, &root, &parentOut, &children, &count) == 0)
        return 0;

    Window found = 0;

    for (unsigned int i = 0; i < count && found == 0; ++i)
    {
        XTextProperty windowName {};
        XWindowAttributes attributes {};

        // JUCE names its windows in UTF-8, which XFetchName does not return.
        if (XGetWMName (d, children[i], &windowName) != 0 && windowName.value != nullptr)
        {
            if (std::strcmp (reinterpret_cast<const char*> (windowName.value), name) == 0
                && XGetWindowAttributes (d, children[i], &attributes) != 0 && attributes.map_state == IsViewable)
                found = children[i];

            XFree (windowName.value);
        }

        if (found == 0)
            found = findNamed (d, children[i], name);
    }

    if (children != nullptr)
        XFree (children);

    return found;
}
} // namespace

unsigned long waitForAppWindow()
{
    auto* d = display();
    Window found = 0;

    if (d == nullptr)
        return 0;

    waitUntil ([&] {
        XSync (d, False);
        found = findNamed (d, DefaultRootWindow (d), "BRUNOLIX");
        return found != 0;
    });

    return found;
}

bool waitUntilFocused (unsigned long window)
{
    auto* d = display();

    return d != nullptr && waitUntil ([&] {
               Window focus = 0;
               int revert = 0;
               XGetInputFocus (d, &focus, &revert);
               return focus == window;
           });
}

std::pair<int, int> sizeOf (unsigned long window)
{
    XWindowAttributes attributes {};

    if (display() == nullptr || XGetWindowAttributes (display(), window, &attributes) == 0)
        return { 0, 0 };

    return { attributes.width, attributes.height };
}

bool isOnScreen (unsigned long window)
{
    auto* d = display();
    int x = 0, y = 0;
    Window child = 0;

    if (d == nullptr || ! XTranslateCoordinates (d, window, DefaultRootWindow (d), 0, 0, &x, &y, &child))
        return false;

    const auto [width, height] = sizeOf (window);
    const auto screen = DefaultScreen (d);
    return x >= 0 && y >= 0 && x + width <= DisplayWidth (d, screen) && y + height <= DisplayHeight (d, screen);
}

bool hasLightPixels (unsigned long window, int x, int y, int width, int height)
{
    auto* d = display();
    auto* image = XGetImage (d, window, x, y, (unsigned int) width, (unsigned int) height, AllPlanes, ZPixmap);

    if (image == nullptr)
        return false;

    constexpr unsigned long lightLevel = 0xc8;
    bool light = false;

    for (int row = 0; row < height && ! light; ++row)
    {
        for (int column = 0; column < width && ! light; ++column)
        {
            const auto pixel = XGetPixel (image, column, row);
            light = ((pixel >> 16) & 0xff) > lightLevel && ((pixel >> 8) & 0xff) > lightLevel && (pixel & 0xff) > lightLevel;
        }
    }

    XDestroyImage (image);
    return light;
}

void typeKey (const char* keySymbolName)
{
    auto* d = display();
    const auto code = XKeysymToKeycode (d, XStringToKeysym (keySymbolName));
    XTestFakeKeyEvent (d, code, True, CurrentTime);
    XTestFakeKeyEvent (d, code, False, CurrentTime);
    XSync (d, False);
}

void requestClose (unsigned long window)
{
    auto* d = display();
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom (d, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) XInternAtom (d, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent (d, window, False, NoEventMask, &event);
    XSync (d, False);
}
} // namespace window
} // namespace brunolix::test::app
