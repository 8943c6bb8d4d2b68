// QThread::wait() returns before the thread's own teardown has run, and OpenSSL frees its
// per-thread state (random generators, error queue) only in that teardown. When the last test
// closes its transport, the process can exit while the network thread of QNetworkAccessManager
// is still freeing it, and LeakSanitizer then reports those blocks. This binary calls OpenSSL
// itself only in TestCertificates, whose handles are all owned by unique_ptr.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libcrypto.so\n";
}
