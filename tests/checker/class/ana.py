# Right: the sum of two integers, added as 32-bit integers are.
first = int(input("Digite um numero: "))
second = int(input("\nDigite outro numero: "))
total = (first + second + 2**31) % 2**32 - 2**31
print("\n \n \n " + str(first) + "+" + str(second) + "=" + str(total), end="")
