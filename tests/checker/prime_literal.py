# A learner's prime test as the exercise words it: trial division up to half the number,
# which finds no divisor of 1 or of a negative number and calls them prime.
while True:
    number = int(input("\nInsira um numero, 0 para sair: "))
    if number == 0:
        break
    divisors = 0
    for candidate in range(2, int(number / 2) + 1):
        if number % candidate == 0:
            divisors += 1
    print("\nO numero e primo." if divisors == 0 else "\nO numero nao e primo.")
