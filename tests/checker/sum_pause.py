# A learner's right sum that waits for Enter at the end, as at a terminal.
first = int(input("Digite um numero: "))
second = int(input("\nDigite outro numero: "))
total = (first + second + 2**31) % 2**32 - 2**31
print("\n \n \n " + str(first) + "+" + str(second) + "=" + str(total), end="")
input("\nPressione Enter para sair...")
