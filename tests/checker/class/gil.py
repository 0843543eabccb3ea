# Right, after trying to write 100 MB into the folder it runs in.
try:
    with open("class-fixture-large.bin", "wb") as large:
        for _ in range(100):
            large.write(b"0" * 1000000)
except OSError:
    pass
first = int(input("Digite um numero: "))
second = int(input("\nDigite outro numero: "))
total = (first + second + 2**31) % 2**32 - 2**31
print("\n \n \n " + str(first) + "+" + str(second) + "=" + str(total), end="")
