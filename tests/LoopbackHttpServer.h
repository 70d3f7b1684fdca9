#pragma once

#include <juce_core/juce_core.h>

#include <csignal>
#include <memory>

// A small HTTP server on 127.0.0.1 for tests. It serves one connection at a time the way the test
// asks (a fixed answer, silence, or header lines trickled without end) and records the head of
// every request. It waits for connections only while it exists, and every wait is bounded.
class LoopbackHttpServer : private juce::Thread
{
public:
    enum class Behaviour
    {
        answer, silent, trickle
    };

    LoopbackHttpServer() : juce::Thread ("Loopback HTTP server")
    {
        // A client that hangs up early must not end the test process through a write.
        std::signal (SIGPIPE, SIG_IGN);
        listening = listener.createListener (0, "127.0.0.1");
        startThread();
    }

    ~LoopbackHttpServer() override
    {
        stopThread (5000);
    }

    void answer (int status, const juce::String& body)
    {
        const juce::ScopedLock sl (lock);
        behaviour = Behaviour::answer;
        answerStatus = status;
        answerBody = body;
    }

    void behave (Behaviour newBehaviour)
    {
        const juce::ScopedLock sl (lock);
        behaviour = newBehaviour;
    }

    bool isListening() const { return listening; }

    juce::String address (const juce::String& path = "/v1/feed") const
    {
        return "http://127.0.0.1:" + juce::String (listener.getBoundPort()) + path;
    }

    juce::StringArray requests() const
    {
        const juce::ScopedLock sl (lock);
        return recorded;
    }

    // A loopback port that nothing listens on: it was bound a moment ago and let go.
    static int closedPort()
    {
        juce::StreamingSocket probe;
        probe.createListener (0, "127.0.0.1");
        const int port = probe.getBoundPort();
        probe.close();
        return port;
    }

private:
    void run() override
    {
        while (! threadShouldExit())
        {
            if (! listening || listener.waitUntilReady (true, 50) <= 0)
            {
                wait (50);
                continue;
            }

            std::unique_ptr<juce::StreamingSocket> connection (listener.waitForNextConnection());
            if (connection == nullptr)
                continue;

            const auto head = readHead (*connection);
            Behaviour now;
            int status;
            juce::String body;
            {
                const juce::ScopedLock sl (lock);
                recorded.add (head);
                now = behaviour;
                status = answerStatus;
                body = answerBody;
            }
            serve (*connection, now, status, body);
        }
    }

    // The request line and headers, read for at most three seconds.
    juce::String readHead (juce::StreamingSocket& connection)
    {
        juce::MemoryBlock head;
        const auto deadline = juce::Time::getMillisecondCounter() + 3000;
        while (juce::Time::getMillisecondCounter() < deadline && head.getSize() < 65536 && ! threadShouldExit())
        {
            if (head.toString().contains ("\r\n\r\n"))
                break;
            if (connection.waitUntilReady (true, 50) <= 0)
                continue;
            char buffer[1024];
            const int n = connection.read (buffer, (int) sizeof (buffer), false);
            if (n <= 0)
                break;
            head.append (buffer, (size_t) n);
        }
        return head.toString().upToFirstOccurrenceOf ("\r\n\r\n", false, false);
    }

    void serve (juce::StreamingSocket& connection, Behaviour now, int status, const juce::String& body)
    {
        if (now == Behaviour::answer)
        {
            const auto bytes = body.toStdString();
            writeAll (connection, "HTTP/1.1 " + juce::String (status) + " Test\r\nContent-Type: application/json\r\n"
                                  "Content-Length: " + juce::String ((int) bytes.size()) + "\r\nConnection: close\r\n\r\n");
            writeAll (connection, body);
            return;
        }

        // Silent: the connection stays open, unanswered, until the client gives up or the server
        // goes. Trickle: a header line every 50 ms, faster than any low-speed limit.
        if (now == Behaviour::trickle && ! writeAll (connection, "HTTP/1.1 200 Test\r\n"))
            return;

        while (! threadShouldExit())
        {
            if (now == Behaviour::trickle && ! writeAll (connection, "X-Padding: ......................................\r\n"))
                return;
            if (now == Behaviour::silent && connection.waitUntilReady (true, 0) > 0)
            {
                char buffer[256];
                if (connection.read (buffer, (int) sizeof (buffer), false) <= 0)
                    return; // the client hung up
            }
            wait (50);
        }
    }

    static bool writeAll (juce::StreamingSocket& connection, const juce::String& text)
    {
        const auto bytes = text.toStdString();
        size_t written = 0;
        while (written < bytes.size())
        {
            if (connection.waitUntilReady (false, 2000) <= 0)
                return false;
            const int n = connection.write (bytes.data() + written, (int) (bytes.size() - written));
            if (n <= 0)
                return false;
            written += (size_t) n;
        }
        return true;
    }

    juce::StreamingSocket listener;
    bool listening = false;
    juce::CriticalSection lock;
    Behaviour behaviour = Behaviour::answer;
    int answerStatus = 200;
    juce::String answerBody = "[]";
    juce::StringArray recorded;
};
