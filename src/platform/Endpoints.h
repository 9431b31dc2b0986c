#pragma once
#include <QString>

// Addresses of the remote services. Each is a setting ("vimbokelve.endpoints.<name>" in the user defaults) with
// the real service as its default; tests point them at local servers. An API address from the settings is used
// only when it is https (or loopback http while allowLoopbackHttp is on); any other value gives an empty address,
// which no request goes to.
namespace Endpoints {
QString githubWebHost();    // "github.com"
QString bitbucketWebHost(); // "bitbucket.org"
QString githubApiBase();    // "https://api.github.com"
QString bitbucketApiBase(); // "https://api.bitbucket.org/2.0"
QString anthropicApiBase(); // "https://api.anthropic.com"
QString openaiApiBase();    // "https://api.openai.com"
QString geminiApiBase();    // "https://generativelanguage.googleapis.com"

// The product's help page; fixed, not a setting.
QString helpPage(); // "https://vimbokelve.org/help"

// Lets the API addresses be http on the loopback host (127.0.0.1, ::1, localhost): for the tests' local servers.
// Off unless switched on.
void allowLoopbackHttp(bool allowed);

// True when `address` may be used as an API address: https with a host, or loopback http while allowed.
bool isAcceptedApiBase(const QString& address);

// Sets (or, with an empty value, clears) one override, e.g. set("githubApiBase", "http://127.0.0.1:1234").
void set(const QString& name, const QString& value);
}
