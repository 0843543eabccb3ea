// A learner's right quotients with the standard streams, which spell 0/0 as -nan. Each
// number is read as a double and then made a float, as the exercise says.
#include <iostream>

int main() {
    double typed;
    std::cout << "Digite um numero: ";
    std::cin >> typed;
    const float first = static_cast<float>(typed);
    std::cout << "\nDigite outro numero: ";
    std::cin >> typed;
    const float second = static_cast<float>(typed);
    std::cout << "\n\n " << first << "/" << second << "=" << first / second;
    std::cout << "\n\n " << second << "/" << first << "=" << second / first;
    return 0;
}
