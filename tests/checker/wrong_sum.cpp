// A learner's sum of two integers with one fault, named by the first argument: the
// checker must name each kind of fault. Without an argument it is right.
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>
#include <thread>
#ifdef _WIN32
#include <conio.h>
#endif

int main(int argc, char **argv) {
    const std::string_view fault = argc > 1 ? argv[1] : "";
    if (fault == "endless") {
        std::string prompts;
        for (int time = 0; time < 4096; ++time) {
            prompts += "Digite um numero: ";
        }
        for (;;) {
            std::cout << prompts;
        }
    }
    std::int32_t first = 0, second = 0;
    std::cout << (fault == "blank" ? "Digite um numero:" : "Digite um numero: ") << std::flush;
    std::cin >> first;
    std::cout << "\nDigite outro numero: " << std::flush;
    std::cin >> second;
    const auto sum = static_cast<std::int32_t>(
        static_cast<std::uint32_t>(first) +
        static_cast<std::uint32_t>(fault == "formula" ? -second : second));
    std::cout << "\n \n \n " << first << "+" << second << "=" << sum;
    if (fault == "feed") {
        std::cout << "\n";
    }
    std::cout << std::flush;
    if (fault == "crash") {
        std::signal(SIGSEGV, SIG_DFL); // a sanitizer's own handler would end it otherwise
        std::raise(SIGSEGV);
    }
    if (fault == "key") {
        // Waits for a key that never comes through a pipe, with a child of its own
        // that the checker must end too; says on its standard error that it started one.
#ifdef _WIN32
        std::this_thread::sleep_for(std::chrono::hours(1));
#else
        return std::system("sleep 600 & echo \"filho $!\" >&2; wait");
#endif
    }
#ifdef _WIN32
    if (fault == "console") {
        // Writes to its console and waits for a key there, past its standard streams,
        // as conio's functions do.
        _cputs("written to the console\r\n");
        _getch();
    }
#endif
    return fault == "status" ? 3 : 0;
}
