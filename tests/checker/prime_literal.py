# A learner's prime test as the exercise words it: trial division, which finds no divisor
# of 1 or of a negative number and so calls them prime. It stops at the square root.
while True:
    number = int(input("\nInsira um numero, 0 para sair: "))
    if number == 0:
        break
    candidate = 2
    prime = True
    while candidate * candidate <= number:
        if number % candidate == 0:
            prime = False
            break
        candidate += 1
    print("\nO numero e primo." if prime else "\nO numero nao e primo.")
