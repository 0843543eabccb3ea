# Wrong: never ends, so that only its budget ends its check.
first = int(input("Digite um numero: "))
while True:
    pass
