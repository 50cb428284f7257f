#pragma once

// Chromium, under the web banner, refuses to start as root with its sandbox on. Only when
// the program runs as root is the sandbox switched off, and it says so once on standard
// error. Call before the application object is created.
void ConfigureWebSandbox();
