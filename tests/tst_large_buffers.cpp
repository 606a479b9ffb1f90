#include "large_buffers.h"

#include <QTest>

#include <cstdlib>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Whether a buffer of a megabyte gets a mapping of its own right after a larger one was freed,
// asked in a child process, whose heap has seen no large buffer freed yet.
bool mappedAfterALargerOneFreed(bool userThreshold)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (userThreshold)
            ::setenv("MALLOC_MMAP_THRESHOLD_", "33554432", 1);
        keepLargeBuffersOffTheHeap();
        // Through volatile pointers, so that the compiler keeps buffers nothing reads.
        void *volatile large = std::malloc(size_t(16) << 20);
        std::free(large);
        const size_t before = mallinfo2().hblks;
        void *volatile buffer = std::malloc(size_t(1) << 20);
        const bool mapped = mallinfo2().hblks > before;
        std::free(buffer);
        ::_exit(mapped ? 1 : 0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 1;
}

} // namespace

class TstLargeBuffers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("AddressSanitizer allocates memory its own way");
#endif
    }

    // A buffer freed does not move the others onto the heap, unless the user set the threshold.
    void largeBuffersStayOffTheHeap_data()
    {
        QTest::addColumn<bool>("userThreshold");
        QTest::addColumn<bool>("mapped");
        QTest::newRow("Korvane's threshold") << false << true;
        QTest::newRow("the user's threshold") << true << false;
    }
    void largeBuffersStayOffTheHeap()
    {
        QFETCH(bool, userThreshold);
        QFETCH(bool, mapped);
        QCOMPARE(mappedAfterALargerOneFreed(userThreshold), mapped);
    }
};

QTEST_GUILESS_MAIN(TstLargeBuffers)
#include "tst_large_buffers.moc"
