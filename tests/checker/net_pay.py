# A learner's net pay in Python, whose floats print with a point: 460.0 for 460.
days = float(input("Insira o numero de dias trabalhados: "))
value = float(input("Insira o valor de cada dia: "))
print("\n\nA quantia liquida a ser paga eh: " + str(days * value * 0.92), end="")
